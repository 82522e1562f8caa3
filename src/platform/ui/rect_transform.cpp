#include "platform/ui/rect_transform.h"

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace ls {

void RectTransform::place(Vec2 anchorAndPivot, Vec2 anchoredPosition, Vec2 size) {
    // Equal anchors make the size independent of the parent. In a 1280 x 720 parent, anchor (1,
    // 1), position (-10, -10) and size (200, 50) give (1070, 660) to (1270, 710).
    anchorMin_ = anchorMax_ = pivot_ = anchorAndPivot;
    anchoredPosition_ = anchoredPosition;
    sizeDelta_ = size;
}

void RectTransform::stretch(Vec2 offsetMin, Vec2 offsetMax) {
    anchorMin_ = Vec2(0);
    anchorMax_ = Vec2(1);
    // With stretched anchors the size delta is the sum of the insets and the anchored position
    // the pivot-weighted shift.
    sizeDelta_ = offsetMax - offsetMin;
    anchoredPosition_ = offsetMin + sizeDelta_ * pivot_;
}

LayoutFrame RectTransform::childFrame(const LayoutFrame& parent, const RectTransform* rt, Vec3 localScale) {
    if (!rt) return parent;
    const Vec2 pmin = parent.rect.min, psize = parent.rect.size();
    const Vec2 amin = pmin + rt->anchorMin_ * psize;
    const Vec2 amax = pmin + rt->anchorMax_ * psize;
    const Vec2 size = (amax - amin) + rt->sizeDelta_;
    const Vec2 pivotPos = amin + (amax - amin) * rt->pivot_ + rt->anchoredPosition_;
    LayoutFrame f;
    f.rect.min = pivotPos - size * rt->pivot_;
    f.rect.max = f.rect.min + size;
    // The local scale acts about the pivot.
    const Vec2 s(localScale.x, localScale.y);
    // This offset keeps the pivot fixed: with an unscaled parent, pivot at 100 and scale 0.5, the
    // offset is 50, so 100 maps to 100 and 200 to 150.
    f.offset = parent.offset + parent.scale * pivotPos * (Vec2(1) - s);
    f.scale = parent.scale * s;
    return f;
}

namespace {
// The frame of `t` laid out from `base`, the frame of `stop` (the root, not itself applied):
// ancestors first, walked by recursion so that no list of them is built.
LayoutFrame frameBelow(const Transform* t, const Transform* stop, const LayoutFrame& base) {
    if (t == stop) return base;
    return RectTransform::childFrame(frameBelow(t->parent(), stop, base),
                                     t->gameObject()->getComponent<RectTransform>(), t->localScale());
}
}  // namespace

LayoutFrame RectTransform::frame(float* pixelsPerUnit, float* screenHeight) const {
    // The outermost canvas is the root (a nested canvas lays out like any container).
    const Transform* root = nullptr;
    const Canvas* canvas = nullptr;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (auto* c = t->gameObject()->getComponent<Canvas>()) {
            canvas = c;
            root = t;
        }
    }
    LayoutFrame f;
    float ppu = 1;
    if (canvas) {
        ppu = canvas->scaleFactor();
        f.rect = {Vec2(0), canvas->size()};
    } else {
        f.rect = {Vec2(0), Vec2(1280, 720)};
    }
    f = frameBelow(&transform(), root, f);
    if (pixelsPerUnit) *pixelsPerUnit = ppu;
    if (screenHeight) *screenHeight = engine().system<UiSystem>().screenSize().y;
    return f;
}

Rect RectTransform::rect() const {
    const LayoutFrame f = frame(nullptr, nullptr);
    const Vec2 size = f.rect.size();
    return {-pivot_ * size, (Vec2(1) - pivot_) * size};
}

Rect RectTransform::canvasRect() const {
    return frame(nullptr, nullptr).canvasRect();
}

Rect RectTransform::screenRect() const {
    float ppu = 1, h = 0;
    const Rect c = frame(&ppu, &h).canvasRect();
    // Flipping y swaps the edges: at height 1440 and 2 pixels per unit, canvas y 660..710 becomes
    // 20..120.
    return {{c.min.x * ppu, h - c.max.y * ppu}, {c.max.x * ppu, h - c.min.y * ppu}};
}

void RectTransform::attached() {
    gameObject()->setPlanarLayout(this);
}

void RectTransform::onDestroy() {
    // Clears the registration only if it is still this one, so another layout registered since is
    // kept.
    if (gameObject()->planarLayout() == this) gameObject()->setPlanarLayout(nullptr);
}

}  // namespace ls
