// The test bench's scene data, its autoplay tour and the ad sequence export.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "ads/fb_native_ad.h"
#include "ads/my_game_analytis.h"
#include "ads/reward_button.h"
#include "ads/stay_awake.h"
#include "ads/trumin_sdk.h"
#include "match/game_play_gui.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/net/file_server.h"
#include "platform/services/service_hub.h"
#include "platform/store/preference_store.h"
#include "promo/json_generator.h"
#include "promo/sample.h"
#include "scenes/ad_setup.h"
#include "scenes/autoplay.h"
#include "scenes/bench_bot.h"
#include "scenes/game_options.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

using testing::Contains;

// Both tests that build the scene construct their engine before calling bench(), because the
// registry searched belongs to the current engine.
struct SdkDemoSceneTest : testing::Test {
    // The bench of the current engine's registry.
    const ls::SceneInfo& bench() {
        // Registration has to come first: the lookup on the next line is dereferenced straight
        // away, so the scene must already be in the registry.
        registerScenes();
        return *ls::SceneRegistry::current().find(kSdkDemoScene);
    }
};

TEST_F(SdkDemoSceneTest, TheBenchHoldsEveryPieceAndItsOwnMediatorGivesWayToALiveOne) {
    ls::Engine engine;
    engine.buildScene(bench());
    engine.advanceFrame();
    TruminSdk* sdk = TruminSdk::Instance();
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(sdk->gameObject()->name(), "TruminSdk (bench)");
    // A set drops duplicates, so a size of two means two different reward types. The mediator's
    // own list is counted separately below, which ties its entries to those buttons.
    std::set<RewardType> kinds;
    for (auto* b : engine.findObjectsOfType<RewardButton>()) kinds.insert(b->myRewardType);
    EXPECT_EQ(kinds.size(), 2u);
    EXPECT_EQ(sdk->rewardButtons.size(), 2u);
    EXPECT_NE(engine.findObjectOfType<Sample>(), nullptr);
    EXPECT_NE(engine.findObjectOfType<TestPromo>(), nullptr);
    EXPECT_NE(engine.findObjectOfType<FBNativeAd>(), nullptr);
    EXPECT_NE(engine.findObjectOfType<TruminEvents>(), nullptr);
    auto* gen = engine.findObjectOfType<JsonGenerator>();
    ASSERT_NE(gen, nullptr);
    // The comparison is exact, so key order, the order of the bundle identifiers and the absence
    // of spaces all count.
    EXPECT_EQ(
        gen->FetchJson(),
        R"({"Adsequence":[{"adSequence":[1,6,2],"skipFirst":true}],)"
        R"("AllBundleIds":["io.lodestone.arena","io.lodestone.rocketgardens","io.lodestone.tidaltiles",)"
        R"("io.lodestone.paperpilots"]})");

    // Loaded again: the live mediator keeps running, the new copy destroys itself, and the new
    // scene's buttons are the ones offered.
    engine.loadScene(kSdkDemoScene);
    engine.advanceFrame();
    engine.advanceFrame();
    // This compares addresses: the object found before the reload must still be the instance, not
    // an equal replacement.
    EXPECT_EQ(TruminSdk::Instance(), sdk);
    EXPECT_EQ(engine.findObjectsOfType<TruminSdk>().size(), 1u);
    ASSERT_EQ(sdk->rewardButtons.size(), 2u);
    // The size alone would not tell live entries from empty ones, so each entry is also tested for
    // truth.
    for (auto& b : sdk->rewardButtons) EXPECT_TRUE(b);
}

TEST_F(SdkDemoSceneTest, AutoplayPressesEveryBenchButtonOnceAndARewardThenQuits) {
    // The bundled feeds, served as a run of the game serves them, so the house ad can show.
    ls::FileServer feeds(std::string(LODESTONE_SOURCE_DIR) + "/assets/feeds");
    ASSERT_TRUE(feeds.running());
    // Capturing starts before the engine is constructed, so error lines logged during its startup
    // also count in the last check of this test.
    ls::LogCapture log;
    ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 3, .seeded = true});
    // The host is set before the scene is built, so that the scene's feed requests go to the local
    // server.
    ls::AppInfo::setFeedHost(feeds.address());
    GameOptions options;
    options.autoplay = true;
    installMatchWatcher(engine, options, kSdkDemoScene);
    engine.buildScene(bench());
    // Headless frames outrun the downloads, which run on the wall clock: bound the run by both.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!engine.quitRequested() && engine.runningTime() < 600 &&
           std::chrono::steady_clock::now() < deadline)
        engine.advanceFrame();
    // The loop also ends on either time limit, so this check tells a finished tour from one that
    // ran out of time.
    EXPECT_TRUE(engine.quitRequested());
    auto* bot = engine.findObjectOfType<BenchBot>();
    ASSERT_NE(bot, nullptr);
    // Vector equality checks order as well as content: a button skipped, pressed twice or pressed
    // early fails it. The presses made before the reload and scene change must still be in the
    // bot's record.
    EXPECT_EQ(bot->pressed(), (std::vector<std::string>{
                                  "ShowSequenceButton", "ResetDoneButton", "ShowBannerButton",
                                  "HideBannerButton", "OpenStoreButton", "ShowHouseAdButton",
                                  "PromoCloseButton", "RequestHouseAdButton", "RewardDoubleCoinsButton",
                                  "RewardLogButton", "ReloadSceneButton", "NextSceneButton", "QuitButton"}));
    EXPECT_TRUE(log.contains("Network Successful : Break"));
    EXPECT_TRUE(log.contains("Doubling coins DOUBLECOINS"));
    EXPECT_TRUE(log.contains("rewarded video"));
    EXPECT_TRUE(log.contains("Level Up"));
    EXPECT_FALSE(log.contains("Trumin Int: no ads available"));  // the house ad showed
    // The streamed message is evaluated only when the expectation fails, which means the list has
    // a first line, so front() is not reached on an empty list.
    EXPECT_TRUE(log.errorLines().empty()) << log.errorLines().front();
}

TEST_F(SdkDemoSceneTest, TheExportPrintsTheBenchsJsonOrFailsAfterItsErrorLine) {
    ls::Engine engine;  // the app's, whose bundle identifier the export names
    const std::string path = testing::TempDir() + "/ad_export.json";
    // Runs the export into a temporary file and returns the text written, passing the exit status
    // back through the reference. Opening with "w" truncates the file, so a run that prints
    // nothing reads back as an empty string and not as the previous run's output.
    auto run = [&](const AllGamesData& data, int& status) {
        std::FILE* out = std::fopen(path.c_str(), "w");
        status = printAdExport(data, out);
        // Output to a FILE is buffered, so it must be closed before the stream below reads the
        // file.
        std::fclose(out);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Starts at a value neither outcome uses, so the 0 checked below has to come from the call.
    int status = -1;
    EXPECT_EQ(
        run(buildAdExportData(), status),
        "{\"Adsequence\":[{\"adSequence\":[1,6,2],\"skipFirst\":true}],"
        "\"AllBundleIds\":[\"io.lodestone.arena\",\"io.lodestone.rocketgardens\",\"io.lodestone.tidaltiles\","
        "\"io.lodestone.paperpilots\"]}\n");
    EXPECT_EQ(status, 0);
    ls::LogCapture log;
    // The sequences are present but the bundle identifier list is empty, which is enough to make
    // the export fail with no output.
    EXPECT_EQ(run({buildAdSequences(), {}}, status), "");
    EXPECT_EQ(status, 1);
    EXPECT_THAT(log.errorLines(), testing::ElementsAre("NO Data in the Inspector window, Failed to Fetch"));
    std::remove(path.c_str());
    EXPECT_FALSE(exportAdsCommand(GameOptions{}).has_value());  // without the option the game runs

    // The whole command: the JSON on standard output, and no scene built.
    std::vector<std::string> args{"lodestone", "--export-ads", "--log", testing::TempDir() + "/export.log"};
    // The pointers lead into the strings of args, so args must stay alive and unchanged until
    // runApp returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    GameOptions game;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ls::runApp(static_cast<int>(argv.size()), argv.data(), appSetup(game)), 0);
    // run writes to a file and not to standard output, so the order in which the two arguments are
    // evaluated does not affect the captured text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), run(buildAdExportData(), status));
}

}  // namespace
}  // namespace lodestone
