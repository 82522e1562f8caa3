#include "platform/app/app.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/app/app_info.h"
#include "platform/app/browser.h"
#include "platform/app/page_query.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/service_settings.h"
#include "platform/store/preference_store.h"

namespace ls {

namespace {
#ifndef __EMSCRIPTEN__
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) {
    gStop = 1;
}

// Ends the run quietly on Ctrl-C or a polite kill, so the store is closed normally.
class SignalWatch : public EngineSystem {
public:
    explicit SignalWatch(Engine& e) : engine_(e) {}
    void processEvents() override {
        if (gStop) engine_.quit();
    }

private:
    Engine& engine_;
};
#endif

}  // namespace

void StoreCheckpoint::beforeSceneLoad() {
    PreferenceStore::current().checkpoint();
    syncPersistentFiles();
}

namespace {
int fail(const std::string& line, int status) {
    std::fprintf(stderr, "lodestone: %s\n", oneLine(line).c_str());
    endPage(status);
    return status;
}

constexpr int kLogRunsKept = 5;
}  // namespace

std::string openDefaultLogPath() {
    namespace fs = std::filesystem;
    const std::string folder = PreferenceStore::dataFolder();
    if (folder.empty()) return "";
    const fs::path log = fs::path(folder) / "debug.log";
    auto older = [&](int n) { return fs::path(log.string() + "." + std::to_string(n)); };
    std::error_code ec;
    fs::remove(older(kLogRunsKept - 1), ec);
    for (int n = kLogRunsKept - 2; n >= 1; --n) fs::rename(older(n), older(n + 1), ec);
    fs::rename(log, older(1), ec);
    return log.string();
}

bool runHeadlessFrames(Engine& engine, const AppOptions& options, double budgetSeconds) {
    const double frame = engine.settings().fixedFrame;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (engine.quitRequested()) return false;
        if (options.seconds && engine.runningTime() + frame * 0.5 > *options.seconds) return false;
        engine.advanceFrame(frame);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() >= budgetSeconds) return true;
    }
}

void runHeadless(Engine& engine, const AppOptions& options) {
    while (runHeadlessFrames(engine, options, 1.0)) {
    }
}

int runApp(int argc, char** argv, const AppSetup& setup) {
    // A page takes its options from its address: lodestone.html?scene=1&autoplay=1
    ParseResult parsed = kInBrowser ? parsePageQuery(pageQuery(), setup.addOptions)
                                    : parseCommandLine(argc, argv, setup.addOptions);
    if (!parsed.ok()) return fail(parsed.error, 2);
    const AppOptions& options = parsed.options;
    if (options.help) {
        std::fputs(usageText(setup.addOptions).c_str(), stdout);
        return 0;
    }

    // The debug log is chatty (a line a frame at times): a file unless standard error is asked for.
    // It holds the game's lines only: platform diagnostics stay on standard error.
    const std::string logPath = options.log.empty() ? openDefaultLogPath() : options.log;
    if (!logPath.empty() && logPath != "-") {
        try {
            Log::game().setSinks({std::make_shared<FileSink>(logPath)});
        } catch (const std::exception&) {
            // Without a folder of its own the default log stays on standard error.
            if (!options.log.empty()) return fail("cannot open the log file '" + options.log + "'", 2);
        }
    }
    EngineSettings settings;
    settings.headless = options.headless;
    settings.visuals = !options.headless;  // nothing a headless run decides may depend on them
    settings.seeded = options.seed.has_value();
    settings.seed = options.seed.value_or(0);
    // Made before anything is set up: the run's state (app info, sound, the service settings, the
    // store, the scenes) lives in it. On the heap: in a browser the frames run after this function
    // has returned to the page.
    auto engine = std::make_shared<Engine>(settings);
    RunChoices choices;
    if (setup.prepareRun)
        if (std::string error = setup.prepareRun(options, choices); !error.empty()) return fail(error, 2);
    if (!options.bundleId.empty()) AppInfo::setBundleIdentifier(options.bundleId);
    if (setup.runInstead)
        if (std::optional<int> status = setup.runInstead(options)) {
            endPage(*status);
            return *status;
        }
    services::ServiceSettings& ads = services::serviceSettings();
    ads.fill = options.adFill;
    ads.loadSeconds = options.adLoadSeconds;
    ads.viewer = services::parseAdViewer(options.adViewer).value_or(services::AdViewer::Watch);
    ads.simulatedViewer = options.headless || choices.simulatedViewer;
    ads.eventsPath = options.events;
    if (!options.events.empty()) {
        std::FILE* probe = std::fopen(options.events.c_str(), "a");
        if (!probe) return fail("cannot open the events file '" + options.events + "'", 2);
        std::fclose(probe);
    }
    AppInfo::setOpeningEnabled(!options.headless);

    // Lives until the last frame.
    std::shared_ptr<void> serversHold = setup.startServers ? setup.startServers(options) : nullptr;

    if (!options.profile.empty())
        PreferenceStore::open(options.profile);
    else if (choices.profileInMemory)
        PreferenceStore::current().openMemory();
    else
        PreferenceStore::open();
    if (setup.applyProfileOptions) setup.applyProfileOptions(options);
    if (setup.registerScenes) setup.registerScenes();

    engine->system<StoreCheckpoint>();
#ifndef __EMSCRIPTEN__
    engine->system<SignalWatch>();
    gStop = 0;  // a signal from an earlier run in this process has been dealt with
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#endif
    if (setup.beforeFirstScene) setup.beforeFirstScene(*engine, options);

    const SceneInfo* first = engine->scenes().find(options.scene);
    if (first) {
        engine->buildScene(*first);
    } else if (options.scene == 0 && engine->scenes().count() == 0) {
        engine->buildScene([](Engine&) {});  // nothing registered: an empty first scene
    } else {
        engine.reset();  // closes the store
        return fail("there is no scene with build index " + std::to_string(options.scene), 2);
    }

    FrameLoop loop;
    std::shared_ptr<WindowedRun> windowed;
    if (options.headless) {
        // Batches of fixed frames; a browser gets its page back between batches.
        loop.frame = [engine, options] { return runHeadlessFrames(*engine, options, 0.012); };
    } else {
        windowed = std::make_shared<WindowedRun>(*engine, options);
        loop.frame = [windowed] { return windowed->frame(); };
    }
    loop.finish = [engine, windowed, keep = serversHold]() mutable {
        const int status = windowed ? windowed->end() : 0;
        // Every way out ends here: let the scenes save what they keep on the way out.
        engine->closeScenes();
        windowed.reset();
        // Closed now rather than with the engine, which other frames of the loop may still hold:
        // what the scenes saved is in the file before the page's files are synced.
        PreferenceStore::close();
        const int runStatus = exitStatus();  // the engine's, so read before it goes
        engine.reset();
        keep.reset();
        syncPersistentFiles();
        return status != 0 ? status : runStatus;
    };
    if (windowed && !windowed->begin()) {
        const int status = loop.finish();
        endPage(status);
        return status;
    }
    return runFrameLoop(std::move(loop));
}

}  // namespace ls
