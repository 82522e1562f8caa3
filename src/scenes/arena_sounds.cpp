/*
 * Renders sound effects and two music tracks from lists of notes, and plays them as match values
 * change. A clip is made on its first request and kept in a static slot; with no audio device
 * open, the components pass an empty pointer and nothing is rendered. MatchSounds records the
 * player's points, kills and level at the start, then on each update compares the current values
 * with the record, plays what changed and stores the new ones.
 */
#include "scenes/arena_sounds.h"

#include <cmath>
#include <functional>
#include <memory>

#include "match/game_play_gui.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "profile/data_manager.h"

namespace lodestone {

namespace sounds {
namespace {

constexpr float kTau = 6.2831853f;
constexpr int kRate = ls::Audio::kRate;

// A note: frequency sliding from f0 to f1, a soft attack and an exponential decay.
struct Note {
    // Times are in seconds, frequencies in hertz. The note lists below fill these fields by
    // position, so reordering them would change the sounds.
    float start = 0, length = 0.1f, f0 = 440, f1 = 440, gain = 0.5f, decay = 8;
    bool square = false;
};

// A note running past the given length is cut there, so the length must cover the last note's
// start plus its own length.
ls::SoundClipPtr render(float seconds, const std::vector<Note>& notes) {
    auto clip = std::make_shared<ls::SoundClip>();
    std::vector<float> mix(static_cast<std::size_t>(seconds * kRate), 0.0f);
    for (const Note& n : notes) {
        const auto first = static_cast<std::size_t>(n.start * kRate);
        const auto count = static_cast<std::size_t>(n.length * kRate);
        float phase = 0;
        for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float k = t / n.length;
            const float f = n.f0 + (n.f1 - n.f0) * k;
            // Phase is summed sample by sample to keep a slide's pitch right. With sin(kTau * f *
            // t), a slide from 180 to 60 would end at 180 - 240 = -60.
            phase += kTau * f / kRate;
            const float wave = n.square ? (std::sin(phase) > 0 ? 0.6f : -0.6f) : std::sin(phase);
            // Fading in over 5 ms and out over 10 ms avoids a click at either end.
            const float attack = std::min(1.0f, t / 0.005f);
            const float release = std::min(1.0f, (n.length - t) / 0.01f);
            mix[first + i] += wave * n.gain * attack * release * std::exp(-n.decay * t);
        }
    }
    clip->samples.reserve(mix.size());
    // Overlapping notes can add up past 1, so the sum is clamped before the cast; 30000 fits in 16
    // bits.
    for (float v : mix)
        clip->samples.push_back(static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 30000));
    return clip;
}

// The slot is the caller's static, so the returned reference outlives the call.
const ls::SoundClipPtr& cached(ls::SoundClipPtr& slot, const std::function<ls::SoundClipPtr()>& make) {
    if (!slot) slot = make();
    return slot;
}

}  // namespace

const ls::SoundClipPtr& pickup() {
    return pickup(0);
}

const ls::SoundClipPtr& capture() {
    static ls::SoundClipPtr s;
    return cached(s, [] {
        return render(0.35f, {{0, 0.3f, 180, 60, 0.7f, 9}, {0.02f, 0.25f, 660, 990, 0.3f, 10}});
    });
}

const ls::SoundClipPtr& caught() {
    static ls::SoundClipPtr s;
    return cached(s, [] { return render(0.7f, {{0, 0.7f, 520, 130, 0.5f, 3, true}}); });
}

const ls::SoundClipPtr& sizeUp() {
    static ls::SoundClipPtr s;
    return cached(s, [] {
        return render(0.5f, {{0, 0.14f, 523, 523, 0.4f, 6},
                             {0.1f, 0.14f, 659, 659, 0.4f, 6},
                             {0.2f, 0.28f, 784, 784, 0.45f, 5}});
    });
}

const ls::SoundClipPtr& tick() {
    static ls::SoundClipPtr s;
    return cached(s, [] { return render(0.08f, {{0, 0.08f, 1500, 1400, 0.35f, 40, true}}); });
}

const ls::SoundClipPtr& matchEnd() {
    static ls::SoundClipPtr s;
    return cached(s, [] {
        return render(1.2f, {{0, 0.25f, 523, 523, 0.4f, 4},
                             {0.22f, 0.25f, 659, 659, 0.4f, 4},
                             {0.44f, 0.25f, 784, 784, 0.4f, 4},
                             {0.66f, 0.5f, 1046, 1046, 0.45f, 3}});
    });
}

const ls::SoundClipPtr& pickup(int points) {
    // Four weights of metal, each its own ring: a can's tick, a bench's ping, a car's clang, a
    // bus's gong.
    static ls::SoundClipPtr slots[4];
    // 5 points give size 0, 6 give 1, 20 give 2 and 45 give 3.
    const int size = points < 6 ? 0 : points < 20 ? 1 : points < 45 ? 2 : 3;
    return cached(slots[size], [size] {
        switch (size) {
            case 0:
                return render(0.12f, {{0, 0.12f, 880, 1320, 0.45f, 18}});
            case 1:
                return render(0.22f, {{0, 0.2f, 660, 990, 0.4f, 12}, {0.04f, 0.16f, 1320, 1320, 0.2f, 14}});
            case 2:
                return render(0.4f, {{0, 0.38f, 330, 300, 0.5f, 7, true}, {0, 0.3f, 990, 940, 0.25f, 9}});
            default:
                return render(0.8f, {{0, 0.78f, 147, 140, 0.6f, 3.5f},
                                     {0, 0.7f, 294, 290, 0.3f, 4},
                                     {0, 0.6f, 441, 436, 0.18f, 5}});
        }
    });
}

namespace {
// A looped track of `bars` two-second bars: a bass note, an arpeggio over each bar's chord and,
// when `melody` is set, a tune that moves through the chord so no two bars sound alike.
ls::SoundClipPtr track(const std::vector<float>& roots, bool melody, float gain) {
    std::vector<Note> notes;
    // Multiples of the bar's root: even bars take the first row, odd bars the second.
    const float steps[2][8] = {{1.0f, 1.25f, 1.5f, 2.0f, 1.5f, 1.25f, 1.0f, 1.5f},
                               {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 2.5f, 2.0f, 1.5f}};
    const float tune[] = {2.0f, 2.5f, 3.0f, 2.5f, 2.0f, 1.5f, 2.0f, 3.0f, 4.0f, 3.0f, 2.5f, 2.0f};
    for (std::size_t bar = 0; bar < roots.size(); ++bar) {
        const float t0 = 2.0f * static_cast<float>(bar), r = roots[bar];
        notes.push_back({t0, 1.95f, r / 2, r / 2, 0.22f * gain, 1.2f});
        const float* pattern = steps[bar % 2];
        for (int i = 0; i < 8; ++i)
            notes.push_back(
                {t0 + 0.25f * static_cast<float>(i), 0.24f, r * pattern[i], r * pattern[i], 0.11f * gain, 7});
        // Without a melody the off-beat ticks are skipped too.
        if (!melody) continue;
        for (int i = 0; i < 4; ++i) {
            // Each bar starts three entries further on, wrapping at twelve: bar 0 plays 0 to 3,
            // bar 3 plays 9, 10, 11 and 0, and bar 4 starts at 0 again.
            const float f = r * tune[(bar * 3 + static_cast<std::size_t>(i)) % std::size(tune)];
            notes.push_back({t0 + 0.5f * static_cast<float>(i), 0.45f, f, f, 0.09f * gain, 3});
        }
        // A soft off-beat tick keeps the pace.
        for (int i = 0; i < 4; ++i)
            notes.push_back(
                {t0 + 0.25f + 0.5f * static_cast<float>(i), 0.03f, 5200, 4800, 0.05f * gain, 60, true});
    }
    // Notes end inside their own bar, the latest at 1.99 s, so none is cut where the loop
    // restarts.
    return render(2.0f * static_cast<float>(roots.size()), notes);
}
}  // namespace

const ls::SoundClipPtr& music() {
    static ls::SoundClipPtr s;
    // Thirty-two seconds through four progressions before it comes round again.
    return cached(s, [] {
        return track({220.0f, 174.6f, 196.0f, 164.8f, 146.8f, 174.6f, 196.0f, 220.0f, 220.0f, 261.6f, 196.0f,
                      174.6f, 146.8f, 164.8f, 196.0f, 164.8f},
                     true, 1);
    });
}

const ls::SoundClipPtr& menuMusic() {
    static ls::SoundClipPtr s;
    return cached(s, [] {
        return track({261.6f, 220.0f, 174.6f, 196.0f, 261.6f, 164.8f, 174.6f, 196.0f}, false, 0.8f);
    });
}

void applySoundSetting() {
    ls::Audio::setMuted(DataManager::SoundOn() == 0);
}

}  // namespace sounds

namespace {
// Without a device (headless, or none found when the window opened, the only time one is
// opened) a clip is asked for all the same but never made: making the music alone costs more
// than seconds of a headless match.
const ls::SoundClipPtr& ifHeard(const ls::SoundClipPtr& (*clip)()) {
    // Static because a reference to it is returned. The parameter is the clip's function, not the
    // clip, so the device check comes before any rendering.
    static const ls::SoundClipPtr kNone;
    return ls::Audio::isOpen() ? clip() : kNone;
}
}  // namespace

void MatchSounds::start() {
    sounds::applySoundSetting();
    ls::Audio::playMusic(ifHeard(sounds::music), 0.25f);
    // Taking the present values as the baseline keeps them from sounding as gains on the first
    // update.
    if (auto* p = PlayerController::instance.get()) {
        points_ = static_cast<int>(p->totalPoints);
        kills_ = p->kills;
        level_ = p->level;
    }
}

void MatchSounds::update() {
    auto* p = PlayerController::instance.get();
    auto* gui = GamePlayGUI::instance.get();
    if (!p || !gui) return;
    if (gui->matchEnded()) {
        // The flag lets the end sound play once, while the return below silences everything else
        // from then on.
        if (!ended_) {
            ended_ = true;
            ls::Audio::stopMusic();
            ls::Audio::play(ifHeard(sounds::matchEnd), 0.8f);
        }
        return;
    }
    const int points = static_cast<int>(p->totalPoints);
    // A level gained together with points plays only the level sound; the points are still stored
    // below, so no pickup follows late.
    if (p->level > level_) {
        ls::Audio::play(ifHeard(sounds::sizeUp), 0.8f);
    } else if (points > points_) {
        static const ls::SoundClipPtr kNone;
        ls::Audio::play(ls::Audio::isOpen() ? sounds::pickup(points - points_) : kNone, 0.5f);
    }
    if (p->kills > kills_) ls::Audio::play(ifHeard(sounds::capture), 0.8f);
    // Only the change from active to inactive sounds, not each frame spent out.
    const bool out = !p->gameObject()->activeSelf();
    if (out && !out_) ls::Audio::play(ifHeard(sounds::caught), 0.8f);
    // Falls are stored too, so a later rise is measured from the lower value.
    points_ = points, kills_ = p->kills, level_ = p->level, out_ = out;
    // Remembering the last value sounded stops a tick on every frame: a clock stepping 10, 9, down
    // to 1 ticks ten times, and 0 is silent.
    if (isTimeBased() && gui->time <= 10 && gui->time > 0 && gui->time != lastTick_) {
        lastTick_ = gui->time;
        ls::Audio::play(ifHeard(sounds::tick), 0.6f);
    }
}

// Covers a match left before its end, when update() has not stopped the music.
void MatchSounds::onDestroy() {
    ls::Audio::stopMusic();
}

void MenuMusic::start() {
    sounds::applySoundSetting();
    ls::Audio::playMusic(ifHeard(sounds::menuMusic), 0.22f);
}

void MenuMusic::onDestroy() {
    ls::Audio::stopMusic();
}

}  // namespace lodestone
