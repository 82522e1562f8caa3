#pragma once
// The follow camera at the city's south edge: with the camera behind the magnet, a magnet against
// the south wall would put the camera far out over the fields beyond it. This pulls the camera
// back toward the wall as far as it can while the magnet stays in the lower part of the view.

#include "platform/core/engine.h"

namespace lodestone {

class CityEdgeCamera : public ls::Component {
public:
    ls::Ref<ls::GameObject> target;
    float edgeZ = 0;           // the inner face of the south wall
    float marginDegrees = 14;  // how far above the bottom of the view the magnet stays

    void lateUpdate() override;
    std::string_view typeName() const override { return "CityEdgeCamera"; }
};

}  // namespace lodestone
