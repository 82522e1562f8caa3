#pragma once
// What the three promotion-feed components share: the feed addresses, reading the 16-bit ids,
// the count step and the rotating pick. Each component keeps its own state; nothing here holds any.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/run_value.h"
#include "platform/data/xml.h"

namespace ls {
class Object;
}

namespace lodestone::feed {

inline constexpr const char* kAdsSettingsFeed = "/truminstudioads/qz_ios_ads_settings.xml";
inline constexpr const char* kInterstitialFeed = "/truminstudioads/qz_android_interstitial.xml";
inline constexpr const char* kIconFeedIOS = "/truminstudioads/qz_ios_icon2.xml";
inline constexpr const char* kIconFeedAndroid = "/truminstudioads/qz_android_icon2.xml";

// A feed that cannot be read as the format says (an id, a missing element).
class FeedReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The feed host followed by `path`.
std::string address(std::string_view path);
// A picture address read from a feed, resolved against the feed's own address as a browser would:
// an absolute address stays as it is, "/path" keeps the feed's scheme and host, "name" its folder.
std::string resolveAddress(const std::string& feedAddress, const std::string& ref);
// The address the running platform uses.
const std::string& chooseAddress(const std::string& ios, const std::string& web, const std::string& android);

// A decimal 16-bit value: optional white space around an optional sign and digits.
short parseInt16(std::string_view text);
// The element's `id` attribute as a 16-bit value; FeedReadError if missing or unreadable.
short readId(const ls::XmlNode& element);
// The whole text of the element's first child named `name`; FeedReadError if there is none.
std::string childText(const ls::XmlNode& game, std::string_view name);

// The count step of the promotion components: every `count` in order, stopping at the first
// unreadable one (thrown).
void readCount(const std::vector<ls::XmlNode>& counts, int& countAds);

// Bounds that keep a hostile feed from hammering the network: refetches of the skip-self rule in a
// row after one fetch that a player or the platform started, and image routines started by one
// pick.
inline constexpr int kMaxSelfRefetches = 4;
inline constexpr int kMaxPicturesPerPick = 4;

// Whether the skip-self rule may fetch again after `selfMatches` refetches in a row (counted here)
// with `countAds` games in the feed.
bool mayRefetchSelf(int& selfMatches, int countAds);

// A promotion class's pick counter: one per class and run, held by the current engine, so it lives
// as long as the game's one engine and a new engine starts at 0.
template <class Owner>
double& pickCounter() {
    return ls::runValue<Owner, double>();
}

// The promotion components' rotating pick. Advances `pickGame` once, then reads each `game` whose
// id equals it. Errors that end the step are thrown; the others are logged with `context`.
struct RotatingPick {
    double& pickGame;
    int countAds;
    std::string& link;
    // Whether a Link was ever read (an empty one counts): without one the pick has no address.
    bool& linkRead;
    std::string& promoText;
    std::string& thumbURL;
    const ls::Object* context;
    const char* matchMessage;
    // The picked entry promotes this app: fetch again (or not, at the bound).
    std::function<void()> onSelfMatch;
    // An entry other than this app was reached.
    std::function<void()> onOtherGame;
    // Start the image routine for the values just read.
    std::function<void()> setThumb;

    void run(const std::vector<ls::XmlNode>& games);
};

// The two steps after a feed is loaded: the count step on "games/count", then the rotating pick on
// "games/game". An error in either is logged with `context` and the other still runs.
void runSteps(const ls::XmlDocument& doc, const ls::Object* context,
              const std::function<void(const std::vector<ls::XmlNode>&)>& countStep,
              const std::function<void(const std::vector<ls::XmlNode>&)>& pickStep);

}  // namespace lodestone::feed
