// A city-sized frame: 1,500 meshes in 20 materials over 6 meshes, 60 UI labels (12 glyph quads
// each, one atlas) at 1280x720, drawn through the offscreen GL driver. Reports the CPU time our
// code spends per frame (queue building and GL submission; llvmpipe rasterises later, at the
// swap) and the draw calls. Goals: at most 200 draw calls and 3 ms of CPU.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/app/window.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/texture_generators.h"
#include "scenes/game_art.h"

namespace {

using namespace ls;

void buildCity(Engine& engine) {
    engine.buildScene([](Engine& e) {
        auto& cam = e.createObject("Camera");
        cam.transform().setPosition(Vec3(0, 30, -45));
        cam.transform().lookAt(Vec3(0, 0, 0));
        cam.addComponent<Camera>();
        e.createObject("Sun").addComponent<Light>(LightType::Directional, Color::white(), 0.9f);

        const MeshPtr meshes[] = {Mesh::box(),
                                  Mesh::sphere(0.5f, 16, 10),
                                  Mesh::cylinder(0.5f, 1, 16),
                                  Mesh::capsule(0.4f, 1.4f, 16),
                                  Mesh::torus(0.5f, 0.15f, 24, 8),
                                  lodestone::game_art::horseshoeMagnet()};
        auto facade = lodestone::game_art::buildingWindows();
        std::vector<MaterialPtr> mats;
        for (int i = 0; i < 20; ++i) {
            auto m = Material::create("City", Color(0.05f * i, 0.5f, 1 - 0.05f * i));
            if (i % 5 == 0) m->mainTexture = facade;
            if (i == 19) {
                m->transparent = true;
                m->color.a = 0.5f;
            }
            mats.push_back(m);
        }
        for (int i = 0; i < 1500; ++i) {
            auto& o = e.createObject("Thing");
            o.transform().setPosition(Vec3((i % 50) - 25.0f, 0.5f, (i / 50) - 15.0f));
            auto* r = o.addComponent<MeshRenderer>(meshes[i % 6], mats[i % 20]);
            r->castsBlobShadow = i % 3 == 0;
        }
        for (int i = 0; i < 20; ++i) e.createObject("Field").addComponent<ParticleEffect>()->startSize = 3;
    });
    auto atlas = std::make_shared<Texture>(256, 256, "Atlas");
    registerUiSource(engine, [atlas](UiDrawList& list) {
        for (int label = 0; label < 60; ++label)
            for (int glyph = 0; glyph < 12; ++glyph) {
                UiQuad q;
                q.min = Vec2(20 + glyph * 10, 10 + label * 11);
                q.max = q.min + Vec2(9, 10);
                q.uvMin = Vec2(glyph / 16.0f, 0);
                q.uvMax = q.uvMin + Vec2(1 / 16.0f, 1 / 16.0f);
                q.texture = atlas.get();
                list.quads.push_back(q);
            }
    });
}

void BM_CityFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine engine(EngineSettings{.headless = false});
    buildCity(engine);
    WindowSystem& window = engine.system<WindowSystem>();
    WindowSettings ws;
    ws.hidden = true;
    ws.vsync = false;
    std::string error;
    if (!window.open(ws, &error)) {
        state.SkipWithError(("no GL window: " + error).c_str());
        return;
    }
    RenderSystem& rs = engine.system<RenderSystem>();
    engine.advanceFrame(1.0 / 60);  // uploads happen here, outside the timing
    double cpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rs.render();
        cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());  // let the driver rasterise, untimed
        state.ResumeTiming();
    }
    state.counters["draw_calls"] = rs.stats().drawCalls;
    state.counters["instances"] = rs.stats().meshInstances;
    state.counters["ui_quads"] = rs.stats().uiQuads;
    state.counters["our_cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
    window.close();
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame's queue alone (no GL): culling, grouping and sorting.
void BM_CityQueueOnly(benchmark::State& state) {
    Engine engine;
    buildCity(engine);
    RenderSystem& rs = engine.system<RenderSystem>();
    for (auto _ : state) benchmark::DoNotOptimize(rs.prepareFrame().instances.size());
    state.counters["opaque_batches"] = static_cast<double>(rs.frame().opaque.size());
    state.counters["transparent_batches"] = static_cast<double>(rs.frame().transparent.size());
}
BENCHMARK(BM_CityQueueOnly)->Unit(benchmark::kMicrosecond);

// Metal going out of play and back (a capture, a respawn) among N rendered objects: one object
// deactivated and activated again per iteration, headless. Flat in N when the render lists
// register and leave in constant time.
void BM_RendererOutAndBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    std::vector<GameObject*> objects;
    engine.buildScene([&](Engine& e) {
        auto box = Mesh::box();
        auto mat = Material::create("Metal");
        for (int i = 0; i < n; ++i) {
            auto& o = e.createObject("Metal");
            o.addComponent<MeshRenderer>(box, mat);
            objects.push_back(&o);
        }
    });
    std::size_t next = 0;
    for (auto _ : state) {
        // A stride through the list, so each toggle lands somewhere else in it.
        GameObject* o = objects[next];
        next = (next + 7919) % objects.size();
        o->setActive(false);
        o->setActive(true);
    }
    benchmark::DoNotOptimize(engine.system<RenderSystem>().meshRenderers().size());
}
BENCHMARK(BM_RendererOutAndBack)->Arg(1000)->Arg(10000);

}  // namespace
