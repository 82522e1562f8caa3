// The stand-ins' settings: the --ads fill lists, the viewer modes by name, and the most specific
// fill key winning.

#include "platform/services/service_settings.h"

#include <gtest/gtest.h>

#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services {
namespace {

using ServiceSettingsTest = test::StandInFixture;

TEST_F(ServiceSettingsTest, FillLists) {
    struct Case {
        const char* setting;
        bool ok;
        std::map<std::string, bool> fill;
    };
    // Spaces around keys and values are dropped, and an empty setting is valid and gives no
    // entries. An unknown network, a value other than fill or nofill, and an entry without "=" are
    // each refused.
    const Case cases[] = {
        {"a=fill,b=nofill,c=fill", true, {{"a", true}, {"b", false}, {"c", true}}},
        {" a.interstitial = nofill , c.rewardedVideo=fill",
         true,
         {{"a.interstitial", false}, {"c.rewardedVideo", true}}},
        {"", true, {}},
        {"d=fill", false, {}},
        {"a=maybe", false, {}},
        {"a", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::map<std::string, bool> fill;
        std::string why;
        EXPECT_EQ(parseFillSetting(c.setting, fill, &why), c.ok);
        // After a refusal only the reason is checked; what the map then holds is left open.
        if (c.ok) {
            EXPECT_EQ(fill, c.fill);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    // The entry for "a" alone covers its interstitial, which does not fill, while "a.rewarded"
    // overrides it for that one format. Network b has no entry at all and so fills by default.
    serviceSettings().fill = {{"a", false}, {"a.rewarded", true}};
    make();
    EXPECT_FALSE(hub().settings().fills("a", "interstitial"));
    EXPECT_TRUE(hub().settings().fills("a", "rewarded"));
    EXPECT_TRUE(hub().settings().fills("b", "interstitial"));
}

TEST_F(ServiceSettingsTest, ViewerModesAreReadByName) {
    EXPECT_EQ(parseAdViewer("watch"), AdViewer::Watch);
    EXPECT_EQ(parseAdViewer("close"), AdViewer::Close);
    EXPECT_EQ(parseAdViewer("leave"), AdViewer::Leave);
    // Names must match exactly: a capital letter or a trailing space is enough to give no value.
    for (const char* bad : {"", "Watch", "leave ", "stay"})
        EXPECT_EQ(parseAdViewer(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace ls::services
