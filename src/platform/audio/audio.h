#pragma once
// Sound through SDL2_mixer: short clips on a pool of channels and one looping music clip. Clips are
// mono 16-bit samples made by the caller (nothing is read from files). Until open() succeeds, and
// always in headless runs, which never open it, every call is silent and harmless. The device and
// the counts are the current engine's (engine.h: run state): destroying the engine closes the device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ls {

struct SoundClip {
    std::vector<std::int16_t> samples;  // mono, at Audio::kRate
};
using SoundClipPtr = std::shared_ptr<const SoundClip>;

class Audio {
public:
    static constexpr int kRate = 22050;

    // Whether open() may open the device at all (a run asked to be silent says no); default yes.
    static void setAllowed(bool allowed);
    // Opens the audio device; false with a reason when there is none or it is not allowed (the
    // game plays on silent).
    static bool open(std::string* error = nullptr);
    // Stops everything and closes the device; clips may be dropped afterwards.
    static void close();
    static bool isOpen();

    // Muting silences clips and pauses the music; unmuting resumes it.
    static void setMuted(bool muted);
    static bool muted();

    // Plays a clip once at `volume` (0..1). The clip must stay alive while the device is open.
    static void play(const SoundClipPtr& clip, float volume = 1);
    // Loops `clip` as the music, replacing any earlier one.
    static void playMusic(const SoundClipPtr& clip, float volume = 0.3f);
    static void stopMusic();

    // Clips asked for since the start, played or not (for tests of when the game asks).
    static int requests();
};

}  // namespace ls
