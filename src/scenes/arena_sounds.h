#pragma once
// The game's sounds, all synthesised here (no audio files), and the component that plays them as
// the match goes: a pickup, a capture, being caught, a size level, the last ten seconds, the end,
// and quiet music under it all.

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace lodestone {

namespace sounds {
const ls::SoundClipPtr& pickup();
const ls::SoundClipPtr& capture();
const ls::SoundClipPtr& caught();
const ls::SoundClipPtr& sizeUp();
const ls::SoundClipPtr& tick();
const ls::SoundClipPtr& matchEnd();
const ls::SoundClipPtr& music();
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

}  // namespace lodestone
