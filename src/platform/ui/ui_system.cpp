/*
 * Turns the registered canvases into flat lists of laid-out elements, and uses the same lists for
 * drawing and for hit testing. layout() picks and sorts the root canvases and walks each tree into
 * nodes with rects in screen pixels; buildDrawList() reads those nodes forwards and hit() reads
 * them backwards, so what is painted last is found first. Both lay out afresh, so node pointers do
 * not outlive the next call to either. Pointer calls share a table of presses keyed by pointer id,
 * while text goes to the single focused field.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/input_field.h"

namespace ls {

UiSystem& UiElement::ui() const {
    return engine().system<UiSystem>();
}

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    // The renderer keeps the source as long as the engine; this system lives as long too.
    registerUiSource(engine, [this](UiDrawList& out) {
        // buildDrawList clears the list it is given, so the quads are built in a list of our own
        // and then appended, leaving whatever `out` already holds in place.
        buildDrawList(drawList_);
        out.quads.insert(out.quads.end(), drawList_.quads.begin(), drawList_.quads.end());
    });
}

UiSystem::~UiSystem() = default;

Vec2 UiSystem::screenSize() const {
    if (screenOverride_) return *screenOverride_;
    return ls::screenSize(engine_);
}

void UiSystem::registerCanvas(Canvas& canvas) {
    // Registering the same canvas twice keeps one entry; a second would lay it out and draw it
    // twice.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    for (auto& c : canvases_)
        if (c.get() == &canvas) return;
    canvases_.push_back(&canvas);
}

FontLibrary& UiSystem::fonts() {
    if (!fonts_) fonts_ = std::make_unique<FontLibrary>();
    return *fonts_;
}

Texture* UiSystem::discTexture() {
    if (!disc_) {
        constexpr int n = 64;
        disc_ = std::make_shared<Texture>(n, n, "ui-disc");
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Alpha is the distance from the pixel's centre to the rim, clamped to 0..1, which
                // gives a soft edge about one pixel wide. Pixel (32, 32) lies about 31.3 inside
                // and is opaque, (63, 32) lies about 0.5 inside and is half transparent, and the
                // corner (0, 0) is outside and clear.
                const float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
                const float edge = n / 2.0f - std::sqrt(dx * dx + dy * dy);
                disc_->setPixel(x, y, Color(1, 1, 1, std::clamp(edge, 0.0f, 1.0f)));
            }
        disc_->repeat = false;
        disc_->mipmaps = false;
    }
    return disc_.get();
}

// ---------------------------------------------------------------- layout

void UiSystem::layout() {
    // Dead references must go first: the loop below uses each canvas without a null check.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*>& roots = roots_;
    roots.clear();
    for (auto& ref : canvases_) {
        Canvas* c = ref.get();
        if (!c->isActiveAndEnabled()) continue;
        // A canvas inside another canvas lays out as part of the outer one.
        bool nested = false;
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent())
            nested = t->gameObject()->getComponent<Canvas>() != nullptr;
        if (!nested) roots.push_back(c);
    }
    // Stable, by insertion: std::stable_sort takes a buffer from the heap, and there are few canvases.
    for (std::size_t i = 1; i < roots.size(); ++i)
        for (std::size_t j = i; j > 0 && roots[j]->sortingOrder() < roots[j - 1]->sortingOrder(); --j)
            std::swap(roots[j], roots[j - 1]);
    // Resizing and clearing, rather than building new lists, lets the node vectors keep their
    // memory from one layout to the next.
    layouts_.resize(roots.size());
    const float screenH = screenSize().y;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        CanvasLayout& l = layouts_[i];
        l.canvas = roots[i];
        l.nodes.clear();
        LayoutFrame root;
        root.rect = {Vec2(0), roots[i]->size()};
        layoutTree(roots[i]->transform(), root, true, roots[i]->scaleFactor(), screenH, 1, true, true,
                   l.nodes);
    }
}

// Walks depth first, adding a node for each enabled element. Alpha and the two flags are passed by
// value, so a group changes them for its own object and everything below it but not for its
// siblings. An inactive object ends the walk of its whole branch.
void UiSystem::layoutTree(Transform& t, const LayoutFrame& parent, bool root, float ppu, float screenH,
                          float alpha, bool blocks, bool interactable, std::vector<UiNode>& out) {
    GameObject& o = *t.gameObject();
    if (!o.activeInHierarchy()) return;
    RectTransform* rt = nullptr;
    CanvasGroup* group = nullptr;
    // One walk of the components for both (final classes: matched by exact type, every node every
    // frame).
    for (auto& c : o.components()) {
        if (!rt) rt = componentAs<RectTransform>(c.get());
        if (!group) group = componentAs<CanvasGroup>(c.get());
    }
    // The root canvas object is the canvas area itself; its own rect transform is ignored.
    const LayoutFrame f = root ? parent : RectTransform::childFrame(parent, rt, t.localScale());
    if (group && group->enabled()) {
        // The inherited values are reset before the group's own are applied. Under a parent at
        // alpha 0.5, a group at 0.8 gives 0.4, or 0.8 if it ignores its parents.
        if (group->ignoreParentGroups()) alpha = 1, blocks = true, interactable = true;
        alpha *= group->alpha();
        blocks = blocks && group->blocksRaycasts();
        interactable = interactable && group->interactable();
    }
    const Rect c = f.canvasRect();
    UiNode node;
    // Canvas units count y upwards and screen pixels count it downwards, so the top edge comes
    // from max.y. With a screen 720 high and ppu 2, canvas y 10..60 becomes pixels 600..700.
    node.rect = {{c.min.x * ppu, screenH - c.max.y * ppu}, {c.max.x * ppu, screenH - c.min.y * ppu}};
    node.pixelScale = ppu * f.scale.y;
    node.alpha = alpha;
    node.blocksRaycasts = blocks;
    node.interactable = interactable;
    for (auto& comp : o.components()) {
        if (comp.get() == rt || comp.get() == group) continue;  // neither is an element
        auto* e = dynamic_cast<UiElement*>(comp.get());
        if (!e || !e->isActiveAndEnabled()) continue;
        node.element = e;
        // The element keeps its own copy of the node. One that is skipped above is not touched
        // here, so its copy stays as the last layout that reached it left it.
        e->layout_ = node;
        out.push_back(node);
    }
    // Children follow their parent in the list, which paints them over it and lets hit() find them
    // first.
    for (Transform* child : t.children())
        layoutTree(*child, f, false, ppu, screenH, alpha, blocks, interactable, out);
}

void UiSystem::buildDrawList(UiDrawList& out) {
    // If the glyph pages fill up and are dropped part-way, quads already listed point at freed
    // pages: build once more, now that every label is laid out on the new pages.
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.clear();
        // Calling fonts() here also creates the library, which the check after the loop relies on
        // when it uses fonts_ directly.
        const std::uint64_t generation = fonts().generation();
        layout();
        for (auto& l : layouts_)
            for (auto& n : l.nodes) {
                // A fully transparent element is only left undrawn. hit() does not look at alpha,
                // so it can still take a press unless its group stops blocking raycasts.
                if (n.alpha <= 0) continue;
                guarded(n.element, "UI drawing", [&] { n.element->populate(out, n); });
            }
        if (fonts_->generation() == generation) break;
    }
}

// ---------------------------------------------------------------- hit testing

UiElement* UiSystem::hit(Vec2 pixel, UiElement** handler) {
    // A fresh layout makes the test use where things are now, not where they were last drawn.
    layout();
    if (handler) *handler = nullptr;
    for (auto l = layouts_.rbegin(); l != layouts_.rend(); ++l)
        for (auto n = l->nodes.rbegin(); n != l->nodes.rend(); ++n) {
            // The flag inherited from the groups and the element's own flag must both allow the
            // hit; otherwise the search goes on to what lies beneath.
            if (!n->blocksRaycasts || !n->element->isRaycastTarget() || !n->rect.contains(pixel)) continue;
            if (handler) {
                // The nearest handler at or above the target, within this canvas.
                for (Transform* t = &n->element->transform(); t && !*handler; t = t->parent()) {
                    for (auto& comp : t->gameObject()->components()) {
                        auto* e = dynamic_cast<UiElement*>(comp.get());
                        // On one object the first enabled handler in component order wins.
                        if (e && e->isActiveAndEnabled() && e->handlesPointer()) {
                            *handler = e;
                            break;
                        }
                    }
                    // Tested after the object's components, so a handler on the canvas object
                    // itself still counts but nothing above it does.
                    if (t == &l->canvas->transform()) break;
                }
            }
            // The search ends at the first target even when no handler was found, so a plain panel
            // hides the buttons behind it.
            return n->element;
        }
    return nullptr;
}

UiElement* UiSystem::raycast(Vec2 pixel) {
    return hit(pixel, nullptr);
}

// ---------------------------------------------------------------- pointer and keys

void UiSystem::pointerDown(int pointerId, Vec2 position) {
    UiElement* handler = nullptr;
    hit(position, &handler);
    // Pressing anything but the focused field ends its edit, and this happens before the new
    // handler hears of the press.
    if (focused_ && focused_.get() != handler) setFocus(nullptr);
    // A press with no handler is recorded too; later moves and the release find an empty target
    // and do nothing.
    presses_[pointerId] = Press{handler, position};
    if (handler)
        guarded(handler, "pointerDown", [&] { handler->pointerDown({pointerId, position, position}); });
}

void UiSystem::pointerMove(int pointerId, Vec2 position) {
    auto it = presses_.find(pointerId);
    if (it == presses_.end()) return;
    // A drag goes to the element that was pressed, wherever the pointer is now. The reference is
    // empty if that element has been destroyed.
    if (UiElement* e = it->second.target.get(); e && e->isActiveAndEnabled()) {
        // Copied out so that the event does not depend on the map entry while the handler runs.
        const Vec2 press = it->second.pressPosition;
        guarded(e, "pointerDrag", [&] { e->pointerDrag({pointerId, position, press}); });
    }
}

void UiSystem::pointerUp(int pointerId, Vec2 position) {
    auto it = presses_.find(pointerId);
    if (it == presses_.end()) return;
    const Press press = it->second;
    // The entry is removed before any callback, so a handler that injects pointer events finds
    // this press already over.
    presses_.erase(it);
    UiElement* e = press.target.get();
    if (!e) return;
    const PointerEvent ev{pointerId, position, press.pressPosition};
    // An element hidden since the press is still told of the release, as outside, so it can drop
    // its pressed state; it gets no click.
    if (!e->isActiveAndEnabled()) {
        guarded(e, "pointerUp", [&] { e->pointerUp(ev, false); });
        return;
    }
    UiElement* now = nullptr;
    // Handlers are compared, not raw targets: a press on a button's label that ends on the
    // button's background is still inside.
    hit(position, &now);
    const bool inside = now == e;
    guarded(e, "pointerUp", [&] { e->pointerUp(ev, inside); });
    // pointerUp may destroy the element, so the reference is looked at again before the click.
    if (inside && press.target) guarded(e, "pointerClick", [&] { e->pointerClick(ev); });
}

InputField* UiSystem::focusedField() const {
    // The cast holds because focused_ is assigned only in setFocus, which takes an InputField.
    return static_cast<InputField*>(focused_.get());
}

void UiSystem::setFocus(InputField* field) {
    InputField* old = focusedField();
    if (old == field) return;
    // Set before the callbacks, so focusedField() already gives the new field inside them and
    // setting the same focus again returns at once.
    focused_ = field;
    if (old) guarded(old, "focus", [&] { old->focusChanged(false); });
    if (field) guarded(field, "focus", [&] { field->focusChanged(true); });
}

void UiSystem::typeText(std::string_view utf8) {
    if (auto* f = focusedField()) f->insertText(utf8);
}
void UiSystem::pressBackspace() {
    if (auto* f = focusedField()) f->backspace();
}
void UiSystem::pressReturn() {
    if (focused_) setFocus(nullptr);
}

// The order matters. Touches come before text, so a tap that focuses a field lets it take what was
// typed in the same frame, and the key axis comes last, so it sees the focus that results.
void UiSystem::processEvents() {
    // A field that was hidden or destroyed loses focus.
    if (auto* f = focusedField(); f && !f->isActiveAndEnabled()) setFocus(nullptr);
    for (const Touch& t : Input::touches()) {
        switch (t.phase) {
            case TouchPhase::Began:
                // A finger that went down and moved within one frame: the press where it went
                // down, then the drag, so a quick swipe steers from its first frame.
                pointerDown(t.fingerId, t.position - t.deltaPosition);
                // With the touch now at x 100 and a delta of 30, the press lands at 70 and this
                // drag brings it to 100.
                if (t.deltaPosition != Vec2(0)) pointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                pointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                pointerUp(t.fingerId, t.position);
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
    // In the order typed; a Return ends the edit, so what follows it reaches no field.
    for (const TextEdit& edit : Input::textEdits()) {
        if (!focused_) break;
        switch (edit.kind) {
            case TextEdit::Kind::Text:
                typeText(edit.text);
                break;
            case TextEdit::Kind::Backspace:
                pressBackspace();
                break;
            case TextEdit::Kind::Return:
                pressReturn();
                break;
        }
    }
    Vec2 axis(0);
    if (!focused_) {
        auto held = [](Key a, Key b) { return Input::getKey(a) || Input::getKey(b); };
        // Opposite keys cancel out: left and right together give 1 - 1 = 0. An arrow and its
        // letter held together still count once.
        axis.x = (held(Key::RightArrow, Key::D) ? 1.0f : 0.0f) - (held(Key::LeftArrow, Key::A) ? 1.0f : 0.0f);
        axis.y = (held(Key::UpArrow, Key::W) ? 1.0f : 0.0f) - (held(Key::DownArrow, Key::S) ? 1.0f : 0.0f);
    }
    keyAxis_ = axis;
}

}  // namespace ls
