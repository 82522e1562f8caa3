/*
 * Checks the export of ad sequences and bundle ids to JSON text. FetchJson returns the text and
 * GenerateJson stores it in JsonString; both need at least one sequence and one bundle id, and
 * otherwise log an error of their own.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "promo/json_generator.h"

namespace lodestone::test {
namespace {

using N = AdNetwork;

AdSequence sequence(std::vector<AdNetwork> networks, bool skipFirst) {
    AdSequence s;
    s.adSequence = std::move(networks);
    s.skipFirst = skipFirst;
    return s;
}

class JsonGeneratorTest : public ::testing::Test {
protected:
    ls::Engine engine;
    JsonGenerator* gen = engine.createObject("Export").addComponent<JsonGenerator>();
};

TEST_F(JsonGeneratorTest, WritesCompactTextInMemberOrderWithoutRunTimeState) {
    struct Case {
        const char* what;
        std::vector<AdSequence> sequences;
        std::vector<std::string> ids;
        const char* json;
    };
    // The networks are written as their enum numbers, here 1, 2 and 6, so renumbering AdNetwork
    // would change the exported text.
    AdSequence used = sequence({N::ADMOBINTERSTITIAL, N::TRUMININTERSTITIAL, N::FBInterstitial}, true);
    // The count is set and IsFirst() is called to disturb the run-time members; the expected JSON
    // holds just adSequence and skipFirst.
    used.count = 2;
    (void)used.IsFirst();  // run-time state that must not show
    const Case cases[] = {
        {"three networks",
         {used},
         {"io.example.one"},
         R"({"Adsequence":[{"adSequence":[1,2,6],"skipFirst":true}],"AllBundleIds":["io.example.one"]})"},
        {"an empty sequence among others",
         {sequence({}, false), sequence({N::UnityRewardedVideo}, true)},
         {"a", "b"},
         R"({"Adsequence":[{"adSequence":[],"skipFirst":false},{"adSequence":[5],"skipFirst":true}],)"
         R"("AllBundleIds":["a","b"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gen->GamesList = {c.sequences, c.ids};
        // Emptied first, so that the check after FetchJson shows that it returns the text without
        // storing it.
        gen->JsonString.clear();
        EXPECT_TRUE(gen->DataisPresent());
        EXPECT_EQ(gen->FetchJson(), c.json);
        EXPECT_EQ(gen->JsonString, "");  // FetchJson leaves it alone
        gen->GenerateJson();
        EXPECT_EQ(gen->JsonString, c.json);
    }
}

// Either list being empty is enough to fail. A sequence that holds no networks is different: it
// still counts as present, as the export test above shows.
TEST_F(JsonGeneratorTest, MissingDataFailsBothOperationsWithTheirErrors) {
    const AllGamesData cases[] = {
        {{}, {"io.example.one"}},            // a bundle id and no sequence
        {{sequence({N::EMPTY}, true)}, {}},  // a sequence and no bundle id
        {},
    };
    for (const AllGamesData& data : cases) {
        gen->GamesList = data;
        gen->JsonString = "previous";
        // A new capture for each case, so the comparison at the end sees the errors of this case
        // only.
        ls::LogCapture log;
        EXPECT_FALSE(gen->DataisPresent());
        // On missing data the caller gets this fixed text, not an empty string, so emptiness is no
        // test for failure.
        EXPECT_EQ(gen->FetchJson(), "abc");
        gen->GenerateJson();
        // A failed generate keeps the previous text.
        EXPECT_EQ(gen->JsonString, "previous");
        // Two lines for three calls: DataisPresent() logs nothing, then FetchJson and GenerateJson
        // log one each, in that order.
        EXPECT_EQ(log.errorLines(),
                  (std::vector<std::string>{"NO Data in the Inspector window, Failed to Fetch",
                                            "NO Data in the Inspector window"}));
    }
}

}  // namespace
}  // namespace lodestone::test
