/*
 * Holds the stateless half of the promotion components: building addresses, strict reading of ids
 * and elements, and the rotating pick. `runSteps` hands the count nodes to one callback and then
 * the game nodes to another, so the pick works with the new count. Readers throw `FeedReadError`,
 * and the callers decide whether that ends a step or is only logged.
 */
#include "promo/feed_reader.h"

#include <algorithm>

#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/data/parse_number.h"

namespace lodestone::feed {

std::string address(std::string_view path) {
    return ls::AppInfo::feedHost() + std::string(path);
}

std::string resolveAddress(const std::string& feedAddress, const std::string& ref) {
    const auto colon = ref.find(':');
    const auto firstSlash = ref.find('/');
    // A colon counts as a scheme only ahead of the first slash, so "a/b:c" is still relative. With
    // no slash at all, `firstSlash` is the largest value and any colon qualifies.
    if (colon != std::string::npos && colon < firstSlash) return ref;  // has a scheme
    const auto scheme = feedAddress.find("://");
    if (scheme == std::string::npos) return ref;
    // `scheme + 1` keeps the feed's scheme with its colon, and `ref` brings its own two slashes.
    if (ref.starts_with("//")) return feedAddress.substr(0, scheme + 1) + ref;
    const auto pathStart = feedAddress.find('/', scheme + 3);
    const std::string origin = feedAddress.substr(0, pathStart);
    if (ref.starts_with("/")) return origin + ref;
    std::string path = pathStart == std::string::npos ? "/" : feedAddress.substr(pathStart);
    // The query goes first, since a slash inside it would be mistaken for the end of the folder.
    // "/a/feed.xml?v=1/2" with "pic.png" thus gives "/a/pic.png".
    path = path.substr(0, path.find_first_of("?#"));
    return origin + path.substr(0, path.rfind('/') + 1) + ref;
}

const std::string& chooseAddress(const std::string& ios, const std::string& web, const std::string& android) {
    switch (ls::AppInfo::platform()) {
        case ls::RuntimePlatform::Android:
            return android;
        case ls::RuntimePlatform::IPhonePlayer:
            return ios;
        default:
            return web;
    }
}

short parseInt16(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    std::string_view s = text;
    const auto first = s.find_first_not_of(kSpace);
    s = first == std::string_view::npos ? std::string_view{}
                                        : s.substr(first, s.find_last_not_of(kSpace) - first + 1);
    const std::string shown = "'" + std::string(text.substr(0, 40)) + "'";
    bool negative = false;
    // One sign is taken off by hand, so a second one, as in "+-5", fails the digit check below.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos)
        throw FeedReadError("The id " + shown + " is not a whole number");
    long value = 0;  // digits alone, so a number too long for a long is just out of range
    const bool fits = ls::parseWholeInt(s, value);
    // The range is checked after the sign is applied, which lets -32768 through while 32768 is
    // refused.
    if (negative) value = -value;
    if (!fits || value < -32768 || value > 32767)
        throw FeedReadError("The id " + shown + " is outside -32768 to 32767");
    return static_cast<short>(value);
}

short readId(const ls::XmlNode& element) {
    auto id = element.attribute("id");
    if (!id) throw FeedReadError("The <" + element.name() + "> element has no id attribute");
    return parseInt16(*id);
}

std::string childText(const ls::XmlNode& game, std::string_view name) {
    ls::XmlNode child = game.child(name);
    if (!child) throw FeedReadError("The game has no <" + std::string(name) + "> element");
    return child.innerText();
}

void readCount(const std::vector<ls::XmlNode>& counts, int& countAds) {
    // The last count wins; with no count elements the previous value stays.
    for (const ls::XmlNode& c : counts) countAds = readId(c);
}

bool mayRefetchSelf(int& selfMatches, int countAds) {
    // A feed whose every reachable entry is this app would refetch for ever.
    return ++selfMatches < std::min(std::max(countAds, 1) + 1, kMaxSelfRefetches + 1);
}

void RotatingPick::run(const std::vector<ls::XmlNode>& games) {
    // Ids run from 1: with 3 games the counter goes 1, 2, 3, 1. It moves before anything is read,
    // so a failed pick is not retried, and a counter above a shrunken count returns to 1.
    if (pickGame < countAds)
        pickGame += 1;
    else
        pickGame = 1;
    int pictures = 0;
    for (const ls::XmlNode& game : games) {
        // An unreadable id throws here and ends the pick, even if a matching game follows.
        if (readId(game) != pickGame) continue;
        try {
            // A missing Link is only logged, and the link from an earlier pick is kept if there
            // was one.
            link = childText(game, "Link");
            linkRead = true;
        } catch (const std::exception& e) {
            ls::Debug::log(e.what(), context);
        }
        if (!linkRead) throw FeedReadError("The picked game has no store address");
        if (link.find(ls::AppInfo::bundleIdentifier()) != std::string::npos) {
            ls::Debug::log(matchMessage, context);
            onSelfMatch();
            return;
        }
        onOtherGame();
        try {
            promoText = childText(game, "promoText");
        } catch (const std::exception& e) {
            ls::Debug::log(e.what(), context);
        }
        // A missing title keeps the old text, but a missing picture address ends the run before
        // any image routine starts for this entry.
        try {
            thumbURL = childText(game, "thumbURL");
        } catch (const std::exception& e) {
            ls::Debug::log(e.what(), context);
            ls::Debug::log("Thumb URL not found, may cause crash we break code", context);
            return;
        }
        if (++pictures > kMaxPicturesPerPick) {
            // Logged at the fifth picture only; later ones are skipped silently.
            if (pictures == kMaxPicturesPerPick + 1)
                ls::Debug::log("More than " + std::to_string(kMaxPicturesPerPick) +
                                   " games carry the picked id; their pictures are not fetched",
                               context);
            continue;
        }
        setThumb();
    }
}

void runSteps(const ls::XmlDocument& doc, const ls::Object* context,
              const std::function<void(const std::vector<ls::XmlNode>&)>& countStep,
              const std::function<void(const std::vector<ls::XmlNode>&)>& pickStep) {
    try {
        countStep(doc.SelectNodes("games/count"));
    } catch (const std::exception& e) {
        ls::Debug::log(e.what(), context);
    }
    try {
        pickStep(doc.SelectNodes("games/game"));
    } catch (const std::exception& e) {
        ls::Debug::log(e.what(), context);
    }
}

}  // namespace lodestone::feed
