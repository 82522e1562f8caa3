// The HUD's share of a frame: building the draw list for a canvas of 60 labels (rich text) over
// panels, with the labels unchanged (the cached path) and with every label's text changing each
// frame (scores ticking up).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {

// Times UiSystem::buildDrawList on one canvas of 60 rows, each a translucent image with a
// rich-text label stretched over it. Hud builds the scene and runs one throwaway build in its
// constructor, so first-time work done there stays outside the timed loops. BM_HudStatic then
// rebuilds with nothing changed, while BM_HudTicking sets the labels' texts before each build.
// Both reuse a single draw list across iterations.
struct Hud {
    ls::Engine engine;
    ls::UiSystem& ui = engine.system<ls::UiSystem>();
    std::vector<ls::Text*> labels;

    Hud() {
        auto& c = engine.createObject("Canvas");
        c.addComponent<ls::Canvas>();
        for (int i = 0; i < 60; ++i) {
            auto& row = engine.createObject("Row", &c.transform());
            // Integer division splits the rows into three columns of 20: i = 25 is column 1, row
            // 5, so its offset is (440, -190).
            row.addComponent<ls::RectTransform>()->place(
                {0, 1}, {20.0f + (i / 20) * 420.0f, -20.0f - (i % 20) * 34.0f}, {400, 30});
            row.addComponent<ls::Image>()->setColor(ls::Color(0, 0, 0, 0.4f));
            auto& l = engine.createObject("Label", &row.transform());
            l.addComponent<ls::RectTransform>()->stretch();
            auto* t = l.addComponent<ls::Text>();
            t->setText("<b>" + std::to_string(i + 1) + ".</b> <color=#ffd200>" + std::to_string(i * 37) +
                       " pts</color> Player");
            labels.push_back(t);
        }
        ls::UiDrawList warm;
        ui.buildDrawList(warm);
    }
};

void BM_HudStatic(benchmark::State& state) {
    Hud hud;
    ls::UiDrawList list;
    for (auto _ : state) {
        hud.ui.buildDrawList(list);
        benchmark::DoNotOptimize(list.quads.data());
    }
    state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_HudStatic)->Unit(benchmark::kMicrosecond);

void BM_HudTicking(benchmark::State& state) {
    Hud hud;
    ls::UiDrawList list;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Inside the timed loop, so composing the strings and calling setText count towards the
        // result as well as the build.
        for (std::size_t i = 0; i < hud.labels.size(); ++i)
            hud.labels[i]->setText("<b>" + std::to_string(i + 1) + ".</b> <color=#ffd200>" +
                                   std::to_string(frame % 1000) + " pts</color> Player");
        hud.ui.buildDrawList(list);
        benchmark::DoNotOptimize(list.quads.data());
    }
}
BENCHMARK(BM_HudTicking)->Unit(benchmark::kMicrosecond);

}  // namespace
