// The call record written to the --events file.

#include "platform/services/service_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/services/network_a.h"
#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services {
namespace {

using testing::ElementsAre;

using ServiceJournalTest = test::StandInFixture;

TEST_F(ServiceJournalTest, EventsFileHasOneJsonLinePerCallAndEvent) {
    // The process id keeps test runs that go on at the same time out of each other's file, and the
    // removal below clears one left under a reused id.
    const std::string path =
        testing::TempDir() + "/service_hub_events_" + std::to_string(getpid()) + ".jsonl";
    std::remove(path.c_str());
    serviceSettings().eventsPath = path;
    serviceSettings().loadSeconds = 0;
    make();
    // The quotes in the argument must be escaped in the file, or the line would not parse back to
    // the same text.
    networka::MobileAds::Initialize("app \"quoted\"");
    auto ad = networka::InterstitialAd::create("unit");
    ad->LoadAd(networka::AdRequest::Builder().Build());
    // With a load time of 0, a single frame is enough to raise the loaded event.
    engine->advanceFrame();
    // The engine goes before the file is read, so nothing is still writing to it.
    engine.reset();
    std::ifstream in(path);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["service"], "network-a");
        // A line carries either a "call" or an "event" key, and the prefix keeps the two kinds
        // apart in the expected order.
        names.push_back(j.contains("call") ? "call " + j["call"].get<std::string>()
                                           : "event " + j["event"].get<std::string>());
        if (names.size() == 1) {
            EXPECT_EQ(j["detail"], "app \"quoted\"");
        }
    }
    EXPECT_THAT(names, ElementsAre("call initialize", "call interstitial.create", "call interstitial.load",
                                   "event interstitial.loaded"));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace ls::services
