#include "scenes/city_edge.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"

namespace lodestone {

void CityEdgeCamera::lateUpdate() {
    ls::GameObject* t = target.get();
    auto* cam = getComponent<ls::Camera>();
    if (!t || !cam) return;
    ls::Vec3 p = transform().position();
    const ls::Vec3 at = t->transform().position();
    const float height = p.y - at.y;
    if (height <= 0) return;
    // The steepest line down that still shows the magnet: the view's lower edge less a margin.
    const float pitch = std::asin(std::clamp(-transform().forward().y, -1.0f, 1.0f));
    const float lowest = pitch + glm::radians(cam->fieldOfView / 2 - marginDegrees);
    if (lowest <= 0 || lowest >= glm::radians(89.0f)) return;
    const float limit = std::min(edgeZ, at.z - height / std::tan(lowest));
    if (p.z >= limit) return;
    p.z = limit;
    transform().setPosition(p);
}

}  // namespace lodestone
