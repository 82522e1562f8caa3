/*
 * Plays clips and one looping music track through SDL2_mixer, with all state held in a system of
 * the current engine. The static Audio functions fetch that State on each call; play and playMusic
 * get a mixer chunk from chunkFor, which makes it on first use and keeps it until the device
 * closes. Requests are counted and the music remembered even while closed or muted.
 */
#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ls {

namespace {
struct State {
    bool open = false;
    bool muted = false;
    bool allowed = true;
    int requests = 0;
    // Keyed by the clip's address; the SoundClipPtr held beside the chunk keeps that address from
    // being reused by another clip.
    std::map<const SoundClip*, std::pair<SoundClipPtr, Mix_Chunk*>> chunks;
    SoundClipPtr music;
    float musicVolume = 0.3f;
};
constexpr int kMusicChannel = 0;

// Declared early because AudioState's destructor needs it.
void closeDevice(State& s);

// The run's sound: the current engine's. The device goes with it.
struct AudioState final : EngineSystem {
    explicit AudioState(Engine&) {}
    // Uses its own member rather than state(), so teardown doesn't go back through Engine::get().
    ~AudioState() override { closeDevice(state); }
    State state;
};
State& state() {
    return Engine::get().system<AudioState>().state;
}

Mix_Chunk* chunkFor(const SoundClipPtr& clip) {
    State& s = state();
    auto it = s.chunks.find(clip.get());
    if (it != s.chunks.end()) return it->second.second;
    // The chunk points into the clip's samples, which the map keeps alive with it.
    auto* bytes = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(clip->samples.data()));
    // The length is in bytes: 22050 samples make 44100. A failed load isn't stored, so the next
    // request tries again.
    Mix_Chunk* chunk =
        Mix_QuickLoad_RAW(bytes, static_cast<Uint32>(clip->samples.size() * sizeof(std::int16_t)));
    if (chunk) s.chunks[clip.get()] = {clip, chunk};
    return chunk;
}
int volumeOf(float v) {
    // The default music volume of 0.3 becomes 38 of the mixer's 128.
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME);
}
}  // namespace

void Audio::setAllowed(bool allowed) {
    state().allowed = allowed;
}

bool Audio::open(std::string* error) {
    State& s = state();
    if (s.open) return true;
    if (!s.allowed) {
        if (error) *error = "sound is off for this run";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024) != 0) {
        if (error) *error = Mix_GetError();
        // Undoes the SDL_InitSubSystem above, so a failed open leaves nothing started and can be
        // tried again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Sixteen channels less the reserved one leave 15 for clips.
    Mix_AllocateChannels(16);
    Mix_ReserveChannels(1);  // the music's own
    s.open = true;
    return true;
}

void Audio::close() {
    closeDevice(state());
}

namespace {
void closeDevice(State& s) {
    if (!s.open) return;
    // Playback stops before the chunks are freed, and they are freed before the map drops the
    // clips whose samples they point into.
    Mix_HaltChannel(-1);
    for (auto& [key, entry] : s.chunks) Mix_FreeChunk(entry.second);
    s.chunks.clear();
    s.music.reset();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
}
}  // namespace

bool Audio::isOpen() {
    return state().open;
}

void Audio::setMuted(bool muted) {
    State& s = state();
    s.muted = muted;
    if (!s.open) return;
    if (muted) {
        // The music clip stays in s.music, so unmuting can start it again, from its beginning.
        Mix_HaltChannel(-1);
    } else if (s.music) {
        playMusic(s.music, s.musicVolume);
    }
}

bool Audio::muted() {
    return state().muted;
}

void Audio::play(const SoundClipPtr& clip, float volume) {
    State& s = state();
    ++s.requests;
    if (!s.open || s.muted || !clip || clip->samples.empty()) return;
    if (Mix_Chunk* chunk = chunkFor(clip)) {
        // Takes a free unreserved channel; when all are busy it returns -1 and the clip is
        // dropped. The volume can be set just afterwards, once the channel is known.
        const int channel = Mix_PlayChannel(-1, chunk, 0);
        if (channel >= 0) Mix_Volume(channel, volumeOf(volume));
    }
}

void Audio::playMusic(const SoundClipPtr& clip, float volume) {
    State& s = state();
    ++s.requests;
    s.music = clip;
    s.musicVolume = volume;
    if (!s.open || s.muted || !clip || clip->samples.empty()) return;
    if (Mix_Chunk* chunk = chunkFor(clip)) {
        Mix_Volume(kMusicChannel, volumeOf(volume));
        // The -1 loops without end, and playing on this fixed channel replaces the earlier music.
        Mix_PlayChannel(kMusicChannel, chunk, -1);
    }
}

void Audio::stopMusic() {
    State& s = state();
    s.music.reset();
    if (s.open) Mix_HaltChannel(kMusicChannel);
}

int Audio::requests() {
    return state().requests;
}

}  // namespace ls
