// Facing the travel direction: the body turns toward the mean of its last few velocities, oldest
// first, also when the number of samples is changed mid-way.
#include "platform/steering/steering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace ls {
namespace {

// Calls `step` from its fixed update, where the step time is set.
class Stepper : public Component {
public:
    std::function<void()> step;
    void fixedUpdate() override { step(); }
};

TEST(Steering, FacesTheMeanOfTheLastFewVelocitiesAsTheCountChanges) {
    Engine engine(EngineSettings{.headless = true, .seed = 1, .seeded = true});
    GameObject& o = engine.createObject("Magnet");
    auto* rb = o.addComponent<Rigidbody>();
    rb->setUseGravity(false);
    auto* steering = o.addComponent<SteeringBasics>();
    auto* stepper = o.addComponent<Stepper>();

    const struct {
        Vec3 velocity;
        int samples;
    } steps[] = {
        // Magnitudes far apart, so a sum taken in another order rounds differently.
        {{1.1f, 0, 0.3f}, 3},    {{0.013f, 0, 2.7f}, 3}, {{-1.9f, 0, 1e-3f}, 3}, {{3.7f, 0, -0.11f}, 3},
        {{0.51f, 0, 0.49f}, 3},  {{2.3f, 0, 2.9f}, 5},   {{-2.1f, 0, 0.17f}, 5}, {{1e-3f, 0, -3.3f}, 5},
        {{0.07f, 0, 1.3f}, 2},   {{4.1f, 0, 1.7f}, 2},   {{-1.3f, 0, -0.9f}, 2}, {{1.9f, 0, 0.02f}, 1},
        {{0.03f, 0, -1.1f}, 4},  {{2.2f, 0, 1.01f}, 4},  {{-3.1f, 0, 2.3f}, 4},  {{0.7f, 0, -0.013f}, 4},
        {{-0.33f, 0, 0.77f}, 4}, {{5.3f, 0, -2.9f}, 4},  {{0.011f, 0, 0.9f}, 4},
    };
    std::deque<Vec3> kept;  // the samples as a plain list, oldest first
    Quat expected = o.transform().rotation();
    std::size_t i = 0;
    stepper->step = [&] {
        if (i == std::size(steps)) return;
        const auto& s = steps[i];
        steering->numSamplesForSmoothing = s.samples;
        rb->setVelocity(s.velocity);
        const Quat before = o.transform().rotation();
        steering->lookWhereYoureGoing();

        kept.push_back(s.velocity);
        while (kept.size() > static_cast<std::size_t>(s.samples)) kept.pop_front();
        Vec3 sum(0);
        for (Vec3 v : kept) sum += v;
        const Vec3 mean = sum / static_cast<float>(kept.size());
        const float t = std::min(1.0f, engine.deltaTime() * steering->turnSpeed);
        ASSERT_GT(t, 0.0f);
        expected = glm::normalize(glm::slerp(before, lookRotation(glm::normalize(mean)), t));
        const Quat got = o.transform().rotation();
        EXPECT_TRUE(got == expected) << "step " << i << ": " << got.w << " " << got.y << " against "
                                     << expected.w << " " << expected.y;
        ++i;
    };
    for (int frame = 0; frame < 100 && i < std::size(steps); ++frame) engine.advanceFrame();
    EXPECT_EQ(i, std::size(steps));
}

}  // namespace
}  // namespace ls
