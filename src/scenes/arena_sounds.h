#pragma once
// The game's sounds, all synthesised here (no audio files), and the component that plays them as
// the match goes: a pickup, a capture, being caught, a size level, the last ten seconds, the end,
// and quiet music under it all; and the menu's music.

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace lodestone {

namespace sounds {
const ls::SoundClipPtr& pickup();
// The pickup of a piece worth `points`: the heavier the metal, the deeper its sound.
const ls::SoundClipPtr& pickup(int points);
const ls::SoundClipPtr& capture();
const ls::SoundClipPtr& caught();
const ls::SoundClipPtr& sizeUp();
const ls::SoundClipPtr& tick();
const ls::SoundClipPtr& matchEnd();
const ls::SoundClipPtr& music();
const ls::SoundClipPtr& menuMusic();
// Applies the profile's sound switch to the audio device.
void applySoundSetting();
}  // namespace sounds

// Listens to the match through the state it can see (points, kills, levels, the clock) and plays
// the matching sound.
class MatchSounds : public ls::Component {
public:
    void start() override;
    void update() override;
    void onDestroy() override;
    std::string_view typeName() const override { return "MatchSounds"; }

private:
    int points_ = 0, kills_ = 0, level_ = 0, lastTick_ = -1;
    bool out_ = false, ended_ = false;
};

// The menu's own, calmer music, from its first frame until the menu closes.
class MenuMusic : public ls::Component {
public:
    void start() override;
    void onDestroy() override;
    std::string_view typeName() const override { return "MenuMusic"; }
};

}  // namespace lodestone
