// Heap allocations per frame in a steady match of the default arena (goal: none), counted by a
// counting allocator that replaces the global operator new of this program. Headless with the
// visuals skipped and with them, then in a window (SDL offscreen driver).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench_instructions.h"
#include "match/event_manager.h"
#include "platform/app/window.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/preference_store.h"
#include "scenes/scenes.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* counted(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}

constexpr double kGoalPerFrame = 0;

enum class Mode { HeadlessNoVisuals, Headless, Window };

void BM_AllocationsPerFrame(benchmark::State& state) {
    const auto mode = static_cast<Mode>(state.range(0));
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ls::Log::game().setSinks({});
    ls::Engine engine(ls::EngineSettings{.headless = mode != Mode::Window,
                                         .seed = 5,
                                         .seeded = true,
                                         .visuals = mode != Mode::HeadlessNoVisuals});
    lodestone::registerScenes();
    if (mode == Mode::Window) {
        ls::WindowSettings ws;
        ws.hidden = true;
        ws.vsync = false;
        std::string error;
        if (!engine.system<ls::WindowSystem>().open(ws, &error)) {
            state.SkipWithError(("no GL window: " + error).c_str());
            return;
        }
    }
    engine.buildScene(*ls::SceneRegistry::current().find(lodestone::kArenaScene));
    // Ten seconds in: the scene is built, every pool and list has grown to its match size.
    for (int i = 0; i < 600; ++i) engine.advanceFrame(1.0 / 60);
    std::uint64_t frames = 0;
    const std::uint64_t before = g_allocations.load();
    bench::CollectInstructions collect;  // under callgrind: who calls operator new
    for (auto _ : state) {
        engine.advanceFrame(1.0 / 60);
        ++frames;
    }
    collect.stop();
    const double perFrame = static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = perFrame;
    state.counters["goal_allocs_per_frame"] = kGoalPerFrame;
    state.counters["goal_met"] = perFrame <= kGoalPerFrame ? 1 : 0;
    if (mode == Mode::Window) engine.system<ls::WindowSystem>().close();
}
BENCHMARK(BM_AllocationsPerFrame)
    ->Arg(static_cast<int>(Mode::HeadlessNoVisuals))
    ->Arg(static_cast<int>(Mode::Headless))
    ->Arg(static_cast<int>(Mode::Window))
    ->Iterations(600);

}  // namespace

void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return countedAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return countedAligned(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
