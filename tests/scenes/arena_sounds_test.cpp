// When the match asks for its sounds. The device is never opened in tests, so every request is
// counted and none is heard.
#include "scenes/arena_sounds.h"

#include <set>

#include "match/match_fixture.h"

namespace lodestone {
namespace {

// Measures sounds by counting requests, so the tests work with no device open.
struct SoundsTest : test::MatchFixture {
    int asked(const std::function<void()>& act, int frameCount = 1) {
        // The counter runs on across tests and steps, so only the difference around the action
        // counts. The frames come after the action because a sound may be asked for in a later
        // update.
        const int before = ls::Audio::requests();
        act();
        frames(frameCount);
        return ls::Audio::requests() - before;
    }
};

TEST_F(SoundsTest, EachMatchEventAsksForOneSound) {
    buildMatch(0);
    auto* p = addPlayer(0);
    engine.createObject("Sounds").addComponent<MatchSounds>();
    EXPECT_EQ(asked([] {}), 1) << "the music starts with the match";
    EXPECT_EQ(asked([] {}), 0) << "nothing happened, nothing plays";
    EXPECT_EQ(asked([&] { p->UpdatePoints(3); }), 1) << "a pickup";
    // The steps share one match, so this adds to the 3 points above. A second request here would
    // mean the pickup sound played as well.
    EXPECT_EQ(asked([&] { p->UpdatePoints(20); }), 1) << "a size level, instead of the pickup sound";
    EXPECT_EQ(asked([&] { p->gameObject()->setActive(false); }), 1) << "caught";
    EXPECT_EQ(asked([&] { gui->time = 10; }), 1) << "a tick each second of the last ten";
    EXPECT_EQ(asked([] {}, 30), 0);
    // Five frames instead of one, so that a sound repeated on each frame after the end would be
    // counted.
    EXPECT_EQ(asked([&] { gui->NotifyMatchEnded(MatchOutcome::TimeUp, 20); }, 5), 1) << "the end, once";
}

TEST_F(SoundsTest, TheMenuSwitchMutesAndIsKept) {
    buildMatch(0);
    EXPECT_EQ(DataManager::SoundOn(), 1) << "sound is on by default";
    DataManager::SoundOn(0);
    // Storing the switch and muting are separate steps: the stored value reaches the audio through
    // this call.
    sounds::applySoundSetting();
    EXPECT_TRUE(ls::Audio::muted());
    DataManager::SoundOn(1);
    sounds::applySoundSetting();
    EXPECT_FALSE(ls::Audio::muted());
    for (const auto* clip :
         {&sounds::pickup(), &sounds::music(), &sounds::menuMusic(), &sounds::matchEnd()}) {
        ASSERT_TRUE(*clip);
        EXPECT_GT((*clip)->samples.size(), 1000u) << "every clip is made in code, none is empty";
    }
}

TEST_F(SoundsTest, HeavierMetalSoundsDeeperAndTheMatchTrackTakesLongToComeRound) {
    // A can, a bench, a car, a bus: four different sounds.
    std::set<const ls::SoundClip*> clips;
    // Clips are told apart by address: four different pointers make a set of four, and two point
    // values sharing a clip would leave three.
    for (int points : {3, 7, 26, 50}) clips.insert(sounds::pickup(points).get());
    EXPECT_EQ(clips.size(), 4u);
    EXPECT_EQ(sounds::pickup(4).get(), sounds::pickup(3).get());
    const auto seconds = [](const ls::SoundClipPtr& c) {
        // Samples divided by samples per second, cast first so that the integer division does not
        // cut off the fraction.
        return static_cast<double>(c->samples.size()) / ls::Audio::kRate;
    };
    EXPECT_GE(seconds(sounds::music()), 30.0);
    EXPECT_GE(seconds(sounds::menuMusic()), 15.0);
    EXPECT_NE(sounds::menuMusic().get(), sounds::music().get());
}

}  // namespace
}  // namespace lodestone
