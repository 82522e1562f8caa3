/*
 * Builds the menu's canvases, panels, labels and buttons, and keeps some of them up to date. The
 * widget helpers stack: element creates a placed object, panel and label add a graphic to it, and
 * button puts a stretched caption on a panel. The components further down poll instead of
 * listening for events: each update reads the selection, stored settings or canvas shape again and
 * adjusts its object to match.
 */
#include "scenes/screen_kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "frontend/character_selection.h"
#include "profile/data_manager.h"
#include "scenes/arena_sounds.h"
#include "scenes/assets.h"

namespace lodestone::screen {

ls::Canvas* canvas(ls::Engine& e, std::string name, int sortingOrder) {
    auto& o = e.createObject(std::move(name));
    auto* c = o.addComponent<ls::Canvas>();
    c->setSortingOrder(sortingOrder);
    c->setMatchShorterSide(true);
    o.addComponent<ls::RectTransform>();
    return c;
}

// Width, height and radius are all halved, so a 600 by 640 panel with radius 28 gets a 300 by 320
// texture with radius 14. The radius is held to half the shorter side, where the ends become full
// half circles.
ls::TexturePtr roundedRectTexture(ls::Vec2 size, float radius) {
    // Half the canvas resolution is plenty once filtered, and keeps a full-screen panel small.
    const int w = std::max(8, static_cast<int>(std::lround(size.x * 0.5f)));
    const int h = std::max(8, static_cast<int>(std::lround(size.y * 0.5f)));
    const float r = std::clamp(radius * 0.5f, 0.0f, static_cast<float>(std::min(w, h)) * 0.5f);
    // Textures are shared by every caller whose halved size and radius, rounded to a quarter
    // pixel, agree. A change made to one returned texture therefore shows on all the panels using
    // it, so tint through the image's colour instead.
    static std::map<std::tuple<int, int, int>, ls::TexturePtr> cache;
    auto& t = cache[{w, h, static_cast<int>(std::lround(r * 4))}];
    if (t) return t;
    // Painted when first drawn (the pixels start opaque white): a headless run never looks.
    t = std::make_shared<ls::Texture>(w, h, "ui-rounded", [w, h, r](ls::Texture& tex) {
        std::uint8_t* px = tex.mutablePixels().data();
        // Coverage by the distance outside the rounded rectangle, measured at the pixel centre.
        auto alpha = [r](float dx, float dy) {
            // A pixel centre exactly on the edge has distance 0 and coverage 0.5, stored as 128;
            // half a pixel further in is fully opaque and half a pixel further out is clear, which
            // smooths the curve.
            const float outside = std::sqrt(dx * dx + dy * dy) - r;
            const float a = std::clamp(0.5f - outside, 0.0f, 1.0f);
            return static_cast<std::uint8_t>(std::lround(a * 255));
        };
        // Every pixel away from the edges and corners has the same coverage, worked out once: such
        // pixels make one run along a row, whose ends are found from either side.
        const std::uint8_t inside = alpha(0, 0);
        const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
        auto dxAt = [&](int x) {
            const float cx = static_cast<float>(x) + 0.5f;
            // The distance is zero between the two corner centres and grows towards either side,
            // so one formula serves left and right.
            return std::max({r - cx, cx - (fw - r), 0.0f});
        };
        for (int y = 0; y < h; ++y) {
            const float cy = static_cast<float>(y) + 0.5f;
            const float dy = std::max({r - cy, cy - (fh - r), 0.0f});
            std::uint8_t* row = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
            int x0 = 0, x1 = w;
            // A zero dy means the row lies between the upper and lower corners. Only its ends need
            // working out, and the x1 > x0 test stops the second loop from repeating pixels when
            // the first has already crossed the whole row.
            if (dy == 0) {
                for (; x0 < w && dxAt(x0) != 0; ++x0) row[x0 * 4 + 3] = alpha(dxAt(x0), dy);
                for (; x1 > x0 && dxAt(x1 - 1) != 0; --x1) row[(x1 - 1) * 4 + 3] = alpha(dxAt(x1 - 1), dy);
                // The fill can be skipped at 255 because the pixels start opaque; only a radius
                // under half a pixel gives less.
                if (inside != 255)
                    for (int x = x0; x < x1; ++x) row[x * 4 + 3] = inside;
                continue;
            }
            for (int x = 0; x < w; ++x) row[x * 4 + 3] = alpha(dxAt(x), dy);
        }
    });
    t->repeat = false;
    t->mipmaps = false;
    return t;
}

ls::GameObject& element(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at) {
    ls::GameObject& o = e.createObject(std::move(name), &parent);
    o.addComponent<ls::RectTransform>()->place(at.anchor, at.position, at.size);
    return o;
}

ls::GameObject& stretched(ls::Engine& e, std::string name, ls::Transform& parent, float inset) {
    ls::GameObject& o = e.createObject(std::move(name), &parent);
    o.addComponent<ls::RectTransform>()->stretch(ls::Vec2(inset), ls::Vec2(-inset));
    return o;
}

ls::Image* panel(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at, ls::Color color,
                 float radius) {
    auto* img = element(e, std::move(name), parent, at).addComponent<ls::Image>();
    img->setColor(color);
    if (radius > 0) img->setTexture(roundedRectTexture(at.size, radius));
    return img;
}

ls::Text* label(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at, std::string text,
                const LabelStyle& style) {
    auto* t = element(e, std::move(name), parent, at).addComponent<ls::Text>();
    t->setText(std::move(text));
    t->setFontSize(style.fontSize);
    t->setColor(style.color);
    t->setAlignment(style.alignment);
    t->setBold(style.bold);
    return t;
}

ls::Text* shadowedLabel(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at,
                        std::string text, const LabelStyle& style) {
    // The shadow copies the style, name and text before the real label moves the strings away, so
    // the order of the two calls matters.
    LabelStyle shade = style;
    shade.color = ls::Color(0.05f, 0.07f, 0.12f, 0.55f);
    Place behind = at;
    behind.position += ls::Vec2(4, -4);
    label(e, name + " Shadow", parent, behind, text, shade);
    return label(e, std::move(name), parent, at, std::move(text), style);
}

ls::Button* button(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at,
                   std::string caption, ls::Color color, float fontSize) {
    // Corners take 30% of the height up to 28: a button 76 high gets 22.8, one 100 high gets 28.
    ls::Image* face = panel(e, std::move(name), parent, at, color, std::min(at.size.y * 0.3f, 28.0f));
    auto* b = face->gameObject()->addComponent<ls::Button>();
    auto& cap = stretched(e, "Label", face->transform(), 6);
    auto* t = cap.addComponent<ls::Text>();
    t->setText(std::move(caption));
    t->setFontSize(fontSize);
    t->setBold(true);
    t->setAlignment(ls::TextAnchor::MiddleCenter);
    t->setWrap(false);
    return b;
}

void CharacterCaption::update() {
    auto* t = getComponent<ls::Text>();
    auto* s = selection.get();
    if (t && s) t->setText(assets::characterName(s->currentPlayer));
}

void CarouselArrows::update() {
    const CharacterSelection* s = selection.get();
    if (!s) return;
    ls::setActive(previous, s->currentPlayer > 0);
    // The cast to int keeps an empty list right: 0 - 1 is -1 and the next arrow hides, where an
    // unsigned size would wrap to a huge number.
    ls::setActive(next, s->currentPlayer < static_cast<int>(s->players.size()) - 1);
}

void ModeCaption::update() {
    // Stored 0 (the default) is the timed mode, anything else survival.
    if (auto* t = getComponent<ls::Text>())
        t->setText(DataManager::GameMode() == 0 ? "MODE\nCLASSIC" : "MODE\nSURVIVAL");
}

void SoundCaption::update() {
    if (auto* t = getComponent<ls::Text>())
        t->setText(DataManager::SoundOn() != 0 ? "SOUND: ON" : "SOUND: OFF");
}

// Any nonzero setting counts as on and turns to 0. The new value is stored before
// applySoundSetting runs, and the caption catches up on its next update.
void SoundCaption::Toggle() {
    DataManager::SoundOn(DataManager::SoundOn() != 0 ? 0 : 1);
    sounds::applySoundSetting();
}

void place(ls::GameObject& element, const Place& at) {
    if (auto* rt = element.getComponent<ls::RectTransform>()) rt->place(at.anchor, at.position, at.size);
}

// The element's current placement becomes its landscape one, so position it before adding it. Only
// anchorMin is kept, which suits elements anchored to a point, not stretched ones.
void ScreenShapeLayout::add(ls::GameObject& element, const Place& portraitPlace) {
    Place now;
    if (auto* rt = element.getComponent<ls::RectTransform>())
        now = {rt->anchorMin(), rt->anchoredPosition(), rt->sizeDelta()};
    entries.push_back({&element, now, portraitPlace});
}

void ScreenShapeLayout::update() {
    const ls::Canvas* c = canvas.get();
    if (!c) return;
    const ls::Vec2 size = c->size();
    const bool tall = size.y > size.x;
    // Places are rewritten only on the first pass or when the shape flips, so an element added
    // later waits for the next flip. A square canvas counts as landscape.
    if (applied_ && tall == portrait_) return;
    applied_ = true;
    portrait_ = tall;
    for (Entry& e : entries)
        if (ls::GameObject* o = e.element.get()) place(*o, tall ? e.portrait : e.landscape);
}

void LockedLook::update() {
    const CharacterBuyScript* c = character.get();
    // With no character to ask, the look is the unlocked one: white skin and no padlock.
    const bool locked = c && !c->isAvailable;
    if (skin) skin->color = locked ? ls::Color(0.32f, 0.32f, 0.38f) : ls::Color::white();
    ls::setActive(padlock, locked);
}

// Built on the first call and shared by all later ones, so callers should not alter the mesh.
ls::MeshPtr padlockMesh() {
    static const ls::MeshPtr mesh = [] {
        auto m = std::make_shared<ls::Mesh>("Padlock");
        const ls::Color gold(1.0f, 0.8f, 0.25f), dark(0.25f, 0.2f, 0.1f);
        m->append(*ls::Mesh::box(ls::Vec3(0.8f, 0.6f, 0.3f)),
                  glm::translate(ls::Mat4(1), ls::Vec3(0, 0.3f, 0)), gold);
        // The keyhole is 0.32 deep against the body's 0.3, so it stands slightly proud of both
        // faces instead of lying level with them.
        m->append(*ls::Mesh::box(ls::Vec3(0.12f, 0.22f, 0.32f)),
                  glm::translate(ls::Mat4(1), ls::Vec3(0, 0.32f, 0)), dark);
        // The shackle: a torus stood upright above the body.
        ls::Mat4 shackle = glm::translate(ls::Mat4(1), ls::Vec3(0, 0.62f, 0));
        // The rotation is multiplied in after the translation, so vertices are turned first and
        // then lifted; the other order would swing the ring away from the body.
        shackle = glm::rotate(shackle, glm::radians(90.0f), ls::Vec3(1, 0, 0));
        m->append(*ls::Mesh::torus(0.26f, 0.07f, 20, 8), shackle, ls::Color(0.85f, 0.85f, 0.9f));
        m->markChanged();
        return m;
    }();
    return mesh;
}

}  // namespace lodestone::screen
