#include "platform/app/app.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/app/app_info.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/preference_store.h"

namespace ls {

namespace {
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

int fail(const std::string& line, int status) {
    std::fprintf(stderr, "lodestone: %s\n", line.c_str());
    return status;
}
}  // namespace

void runHeadless(Engine& engine, const AppOptions& options) {
    const double frame = engine.settings().fixedFrame;
    while (!engine.quitRequested()) {
        if (options.seconds && engine.runningTime() + frame * 0.5 > *options.seconds) break;
        engine.advanceFrame(frame);
    }
}

int runApp(int argc, char** argv, const AppSetup& setup) {
    ParseResult parsed = parseCommandLine(argc, argv, setup.addOptions);
    if (!parsed.ok()) return fail(parsed.error, 2);
    const AppOptions& options = parsed.options;
    if (options.help) {
        std::fputs(usageText(setup.addOptions).c_str(), stdout);
        return 0;
    }

    if (!options.log.empty() && options.log != "-") {
        try {
            auto gameSink = std::make_shared<FileSink>(options.log);
            auto platformSink = std::make_shared<FileSink>(options.log, "[platform] ");
            Log::game().setSinks({gameSink});
            Log::platform().setSinks({platformSink});
        } catch (const std::exception&) {
            return fail("cannot open the log file '" + options.log + "'", 2);
        }
    }
    if (!options.bundleId.empty()) AppInfo::setBundleIdentifier(options.bundleId);
    AppInfo::setOpeningEnabled(!options.headless);

    if (options.profile.empty())
        PreferenceStore::open();
    else
        PreferenceStore::open(options.profile);
    if (setup.applyProfileOptions) setup.applyProfileOptions(options);
    if (setup.registerScenes) setup.registerScenes();

    EngineSettings settings;
    settings.headless = options.headless;
    settings.seeded = options.seed.has_value();
    settings.seed = options.seed.value_or(0);
    int status = 0;
    {
        Engine engine(settings);
        engine.system<SignalWatch>();
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        if (setup.beforeFirstScene) setup.beforeFirstScene(engine, options);

        const SceneInfo* first = engine.scenes().find(options.scene);
        if (first) {
            engine.buildScene(*first);
        } else if (options.scene == 0 && engine.scenes().count() == 0) {
            engine.buildScene([](Engine&) {});  // nothing registered: an empty first scene
        } else {
            PreferenceStore::close();
            return fail("there is no scene with build index " + std::to_string(options.scene), 2);
        }

        if (options.headless)
            runHeadless(engine, options);
        else
            status = runWindowed(engine, options);
    }
    PreferenceStore::close();
    return status;
}

}  // namespace ls
