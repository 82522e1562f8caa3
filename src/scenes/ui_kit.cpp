/*
 * Each builder creates an object through the engine, adds the components for one kind of screen
 * element and returns what a caller goes on to configure. Panels and labels start from node, and a
 * button is a panel with a label nested inside it, so a change to how node places things reaches
 * all three.
 */
#include "scenes/ui_kit.h"

namespace lodestone::ui {

ls::Canvas* canvas(ls::Engine& e, const std::string& name, int sortingOrder) {
    auto& o = e.createObject(name);
    auto* c = o.addComponent<ls::Canvas>();
    c->setSortingOrder(sortingOrder);
    o.addComponent<ls::RectTransform>();
    return c;
}

ls::GameObject& node(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                     ls::Vec2 size) {
    auto& o = e.createObject(name, parent);
    // The anchor is also the pivot, so with kTopRight a pos of {-20, -20} leaves the object's top
    // right corner 20 units in from the parent's.
    o.addComponent<ls::RectTransform>()->place(anchor, pos, size);
    return o;
}

ls::GameObject& fill(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 insetMin,
                     ls::Vec2 insetMax) {
    auto& o = e.createObject(name, parent);
    o.addComponent<ls::RectTransform>()->stretch(insetMin, insetMax);
    return o;
}

ls::Image* panel(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                 ls::Vec2 size, ls::Color color) {
    auto& o = node(e, name, parent, anchor, pos, size);
    auto* img = o.addComponent<ls::Image>();
    img->setColor(color);
    return img;
}

ls::Text* label(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                ls::Vec2 size, const std::string& text, float fontSize, ls::Color color, ls::TextAnchor align) {
    auto& o = node(e, name, parent, anchor, pos, size);
    auto* t = o.addComponent<ls::Text>();
    t->setText(text);
    t->setFontSize(fontSize);
    t->setColor(color);
    t->setAlignment(align);
    return t;
}

ls::Button* button(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                   ls::Vec2 size, const std::string& caption, ls::Color color, std::function<void()> onClick,
                   float fontSize) {
    ls::Image* bg = panel(e, name, parent, anchor, pos, size, color);
    // Added to the panel's own object, so the click area and the background share one rectangle.
    auto* b = bg->gameObject()->addComponent<ls::Button>();
    // Calling an empty std::function throws, so an empty one is never registered.
    if (onClick) b->addListener(std::move(onClick));
    // Centred with no offset and given the button's full size, the caption covers the button
    // exactly.
    auto* t = label(e, name + "Label", &bg->transform(), kCenter, ls::Vec2(0), size, caption, fontSize, kText);
    t->setBold(true);
    return b;
}

}  // namespace lodestone::ui
