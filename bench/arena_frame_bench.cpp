// One frame of the arena mid-match, in a window (SDL offscreen driver): the whole engine frame
// with the CPU side of rendering (culling, batching, submission), and the draw calls; then the
// same with ten times the opponents and loose metal. "cpu_ms" is our code: the frame's wall time
// less the GL submission and the buffer swap, inside which the driver (llvmpipe here, drawing on
// the CPU) does its work; "gl_ms" is those two (our GL calls included), "frame_ms" everything.
// "still" is how many of the "renderers" the render system finds by cell rather than one by one.
// Goal: cpu_ms at most 0.3 at 1x and 2 at 10x.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include "bench_instructions.h"

#include "match/event_manager.h"
#include "platform/app/window.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/store/preference_store.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace {

double cpuGoalMs(int scale) {
    return scale >= 10 ? 2.0 : 0.3;
}

void BM_ArenaFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ls::Log::game().setSinks({});
    ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 5, .seeded = true});
    lodestone::registerScenes();
    auto& window = engine.system<ls::WindowSystem>();
    ls::WindowSettings ws;
    ws.hidden = true;
    ws.vsync = false;
    std::string error;
    if (!window.open(ws, &error)) {
        state.SkipWithError(("no GL window: " + error).c_str());
        return;
    }
    engine.buildScene([scale](ls::Engine& e) {
        lodestone::buildArenaScene(e, lodestone::ArenaOptions{.opponents = 20 * scale, .metalScale = scale});
    });
    ls::RenderSystem& rs = engine.system<ls::RenderSystem>();
    for (int i = 0; i < 30; ++i) engine.advanceFrame(1.0 / 30);
    double total = 0, gl = 0;
    bench::CollectInstructions collect;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.advanceFrame(1.0 / 60);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gl += window.lastSwapSeconds() + rs.stats().submitSeconds;
    }
    collect.stop();
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = rs.stats().drawCalls;
    state.counters["instances"] = rs.stats().meshInstances;
    state.counters["ui_quads"] = rs.stats().uiQuads;
    state.counters["renderers"] = static_cast<double>(rs.meshRenderers().size());
    state.counters["still"] = static_cast<double>(rs.stillRenderers());
    state.counters["frame_ms"] = total * 1000 / n;
    state.counters["gl_ms"] = gl * 1000 / n;
    state.counters["cpu_ms"] = (total - gl) * 1000 / n;
    state.counters["goal_cpu_ms"] = cpuGoalMs(scale);
    state.counters["goal_met"] = (total - gl) * 1000 / n <= cpuGoalMs(scale) ? 1 : 0;
    window.close();
}
BENCHMARK(BM_ArenaFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);

// The same arena's CPU work without a GPU: the engine frame plus building the render queue (what
// callgrind can count in instructions without the software GL driver's work).
void BM_ArenaFrameQueueOnly(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    ls::Log::game().setSinks({});
    ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 5, .seeded = true});
    engine.buildScene([scale](ls::Engine& e) {
        lodestone::buildArenaScene(e, lodestone::ArenaOptions{.opponents = 20 * scale, .metalScale = scale});
    });
    ls::RenderSystem& rs = engine.system<ls::RenderSystem>();
    for (int i = 0; i < 30; ++i) engine.advanceFrame(1.0 / 30);
    bench::CollectInstructions collect;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.advanceFrame(1.0 / 60);
        benchmark::DoNotOptimize(rs.prepareFrame().instances.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    collect.stop();
    state.counters["opaque_batches"] = static_cast<double>(rs.frame().opaque.size());
    state.counters["instances"] = static_cast<double>(rs.frame().instances.size());
    state.counters["renderers"] = static_cast<double>(rs.meshRenderers().size());
    state.counters["still"] = static_cast<double>(rs.stillRenderers());
    const double ms = total * 1000 / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = ms;
    state.counters["goal_cpu_ms"] = cpuGoalMs(scale);
    state.counters["goal_met"] = ms <= cpuGoalMs(scale) ? 1 : 0;
}
BENCHMARK(BM_ArenaFrameQueueOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
