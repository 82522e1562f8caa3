#include "platform/app/app.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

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

int gExitStatus = 0;
constexpr int kLogRunsKept = 5;
}  // namespace

void setExitStatus(int status) {
    gExitStatus = status;
}

int exitStatus() {
    return gExitStatus;
}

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

void runHeadless(Engine& engine, const AppOptions& options) {
    const double frame = engine.settings().fixedFrame;
    while (!engine.quitRequested()) {
        if (options.seconds && engine.runningTime() + frame * 0.5 > *options.seconds) break;
        engine.advanceFrame(frame);
    }
}

int runApp(int argc, char** argv, const AppSetup& setup) {
    ParseResult parsed = parseCommandLine(argc, argv);
    if (!parsed.ok()) return fail(parsed.error, 2);
    const AppOptions& options = parsed.options;
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    setExitStatus(0);
    // The debug log is chatty (a line a frame at times): a file unless standard error is asked for.
    const std::string logPath = options.log.empty() ? openDefaultLogPath() : options.log;
    bool logInFile = false;
    if (!logPath.empty() && logPath != "-") {
        try {
            auto gameSink = std::make_shared<FileSink>(logPath);
            auto platformSink = std::make_shared<FileSink>(logPath, "[platform] ");
            Log::game().setSinks({gameSink});
            Log::platform().setSinks({platformSink});
            logInFile = true;
        } catch (const std::exception&) {
            // Without a folder of its own the default log stays on standard error.
            if (!options.log.empty()) return fail("cannot open the log file '" + options.log + "'", 2);
        }
    }
    if (!options.report.empty()) {
        // Checked now, as the log is, rather than found out when the first match ends.
        std::FILE* report = std::fopen(options.report.c_str(), "a");
        if (!report)
            return fail("cannot open the report file '" + options.report + "': " + std::strerror(errno), 2);
        std::fclose(report);
    }
    // The log may be a file: a profile that is not being saved is worth a line on the terminal too.
    if (logInFile) PreferenceStore::setFallbackNotice([](const std::string& line) { fail(line, 0); });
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
            PreferenceStore::setFallbackNotice(nullptr);
            return fail("there is no scene with build index " + std::to_string(options.scene), 2);
        }

        if (options.headless)
            runHeadless(engine, options);
        else
            status = runWindowed(engine, options);
    }
    PreferenceStore::close();
    PreferenceStore::setFallbackNotice(nullptr);
    return status != 0 ? status : exitStatus();
}

}  // namespace ls
