#pragma once
// A "+N" where a pickup lands, and the magnet's swell as it takes it.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "presentation/kept_component.h"

namespace ls {
class Text;
class RectTransform;
}  // namespace ls

namespace lodestone {

// A "+N" that rises from the player's screen position at each gain of points, and a short punch of
// the player's model.
class PickupFeedback : public ls::Component {
public:
    std::vector<ls::Ref<ls::Text>> popups;  // labels on this canvas, reused in turn
    float seconds = 0.9f;
    float rise = 70;  // canvas units

    void update() override;
    std::string_view typeName() const override { return "PickupFeedback"; }

private:
    struct Live {
        ls::Vec2 at{0};
        float age = -1;
    };
    void show(int points);
    std::vector<Live> live_;
    std::vector<KeptComponent<ls::RectTransform>> placed_;  // each popup's rect
    std::size_t next_ = 0;
    int lastPoints_ = -1;
};

}  // namespace lodestone
