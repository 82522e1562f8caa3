/*
 * Converts between screen pixels and canvas units, using the screen size held by UiSystem, with
 * which each canvas registers on awake.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/ui_system.h"

namespace ls {

void Canvas::setReferenceResolution(Vec2 r) {
    if (r.x > 0) referenceResolution_.x = r.x;
    if (r.y > 0) referenceResolution_.y = r.y;
}

float Canvas::scaleFactor() const {
    if (!scaleWithScreen_) return 1;
    const Vec2 screen = engine().system<UiSystem>().screenSize();
    if (screen.x <= 0 || screen.y <= 0) return 1;
    if (shorterSide_)
        return std::min(screen.x, screen.y) /
               std::max(1.0f, std::min(referenceResolution_.x, referenceResolution_.y));
    // Blend in log space so that halving one side and doubling the other cancels out.
    const float w = std::log2(screen.x / referenceResolution_.x);
    const float h = std::log2(screen.y / referenceResolution_.y);
    // With a 1280x720 reference and match 0.5, a 2560x360 screen gives w = 1 and h = -1, which
    // blend to 0 and a scale of 1; 2560x1440 gives 2.
    return std::exp2(lerp(w, h, match_));
}

Vec2 Canvas::size() const {
    return engine().system<UiSystem>().screenSize() / scaleFactor();
}

void Canvas::awake() {
    engine().system<UiSystem>().registerCanvas(*this);
}

}  // namespace ls
