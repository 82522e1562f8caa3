// Heap allocations per frame in a steady match of the default arena (goal: none), counted by a
// counting allocator that replaces the global operator new of this program. Headless with the
// visuals skipped and with them, then in a window (SDL offscreen driver); what the GL driver and
// SDL allocate inside our calls is counted apart (driver_per_frame). With LS_ALLOC_TRACE set,
// the first allocations inside the measured frames print their call stacks to standard error
// (module+offset; addr2line -f -C -e <binary> <offset> names them).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Allocations made inside the system's libraries (the GL driver, SDL) rather than by our code,
// told apart by the call stack while `g_attributing` is on: the first caller of operator new
// outside the C and C++ runtimes decides.
std::atomic<std::uint64_t> g_driverAllocations{0};
std::atomic<bool> g_attributing{false};
thread_local bool t_inAttribute = false;

bool runtimeLibrary(const char* path) {
    for (const char* lib : {"libstdc++", "libc.so", "libgcc_s", "libm.so"})
        if (std::strstr(path, lib)) return true;
    return false;
}

// True when the allocation is the driver's.
__attribute__((noinline)) bool attribute() {
    if (!g_attributing.load(std::memory_order_relaxed) || t_inAttribute) return false;
    t_inAttribute = true;
    bool driver = false;
    constexpr int kDepth = 32;
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&attribute), &self);
    // Frames 0 to 2: this, the counting function and operator new.
    for (int i = 3; i < depth; ++i) {
        Dl_info at{};
        if (!dladdr(frames[i], &at) || !at.dli_fname) continue;
        if (self.dli_fname && std::strcmp(at.dli_fname, self.dli_fname) == 0) break;
        if (runtimeLibrary(at.dli_fname)) continue;
        g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
        driver = true;
        break;
    }
    t_inAttribute = false;
    return driver;
}

// Call stacks of our allocations (the driver's apart) made while `g_tracing` is on, counted by
// distinct stack and printed after the run.
constexpr int kTraceStacks = 64, kTraceDepth = 16;
struct TraceStack {
    void* frames[kTraceDepth];
    int depth;
    int count;
};
TraceStack g_traces[kTraceStacks];
int g_traceCount = 0;
std::atomic<bool> g_tracing{false};
thread_local bool t_inTrace = false;

void sample() {
    if (!g_tracing.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[kTraceDepth];
    const int depth = backtrace(frames, kTraceDepth);
    int i = 0;
    while (i < g_traceCount &&
           (g_traces[i].depth != depth || !std::equal(frames, frames + depth, g_traces[i].frames)))
        ++i;
    if (i < g_traceCount) {
        ++g_traces[i].count;
    } else if (i < kTraceStacks) {
        std::copy(frames, frames + depth, g_traces[i].frames);
        g_traces[i].depth = depth;
        g_traces[i].count = 1;
        ++g_traceCount;
    }
    t_inTrace = false;
}

void printTraces(const char* label) {
    for (int i = 0; i < g_traceCount; ++i) {
        std::fprintf(stderr, "--- %s: %d allocations from\n", label, g_traces[i].count);
        backtrace_symbols_fd(g_traces[i].frames + 2, g_traces[i].depth - 2, STDERR_FILENO);
    }
    g_traceCount = 0;
}

__attribute__((noinline)) void* counted(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (!attribute()) sample();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void* countedAligned(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (!attribute()) sample();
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
    const bool trace = std::getenv("LS_ALLOC_TRACE") != nullptr;
    void* warm[1];
    backtrace(warm, 1);  // the first call loads the unwinder, which allocates
    const std::uint64_t before = g_allocations.load(), driverBefore = g_driverAllocations.load();
    bench::CollectInstructions collect;  // under callgrind: who calls operator new
    g_tracing = trace;
    g_attributing = true;
    for (auto _ : state) {
        engine.advanceFrame(1.0 / 60);
        ++frames;
    }
    g_attributing = false;
    g_tracing = false;
    collect.stop();
    if (trace)
        printTraces(mode == Mode::Window ? "window" : mode == Mode::Headless ? "headless" : "no-visuals");
    const auto all = g_allocations.load() - before, driver = g_driverAllocations.load() - driverBefore;
    const double perFrame = static_cast<double>(all) / static_cast<double>(frames);
    const double ours = static_cast<double>(all - driver) / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = perFrame;
    state.counters["ours_per_frame"] = ours;
    state.counters["driver_per_frame"] = static_cast<double>(driver) / static_cast<double>(frames);
    state.counters["goal_allocs_per_frame"] = kGoalPerFrame;
    // The goal is on our code's allocations: the GL driver's own are counted apart.
    state.counters["goal_met"] = ours <= kGoalPerFrame ? 1 : 0;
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
