/*
 * Downloads the settings feed, reads how many entries to search, then walks the games for the one
 * whose bundleId is this app's and turns its adsEnabled text into adsEnabling. Instance and start
 * both fill the same run-wide reference, whichever comes first, so one registered switch does the
 * fetching. The count has to be read before the games, because countAds caps the counter that each
 * game's id is compared with.
 */
#include "promo/trumin_server_ads.h"

#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/net/download.h"
#include "promo/feed_reader.h"

namespace lodestone {

TruminServerAds::TruminServerAds()
    : crossPromoXMLUrlIOS(feed::address(feed::kAdsSettingsFeed)),
      crossPromoXMLUrlWeb(feed::address(feed::kAdsSettingsFeed)),
      crossPromoXMLUrlAndroid(feed::address(feed::kAdsSettingsFeed)) {}

TruminServerAds* TruminServerAds::Instance() {
    ls::Ref<TruminServerAds>& _instance = registered();
    if (!_instance) {
        if (ls::Engine* engine = ls::Engine::current()) {
            // Only a live one: a switch on an inactive object never fetches.
            for (TruminServerAds* found : engine->findObjectsOfType<TruminServerAds>()) {
                if (!found->isActiveAndEnabled() || found->isDestroying()) continue;
                _instance = found;
                // The switch may sit on a child, so the whole tree is kept through its topmost
                // object.
                ls::Transform* root = &found->transform();
                while (root->parent()) root = root->parent();
                engine->dontDestroyOnLoad(root->gameObject());
                break;
            }
        }
    }
    return _instance.get();
}

void TruminServerAds::start() {
    ls::Ref<TruminServerAds>& _instance = registered();
    if (!_instance) {
        _instance = this;
    } else if (_instance.get() != this) {
        // A second switch removes its object and returns before fetching. One that Instance
        // registered earlier is not a second switch and goes on to fetch.
        engine().destroy(gameObject());
        return;
    }
    startCoroutine(fetchRoutine());
}

ls::Routine TruminServerAds::fetchRoutine() {
    auto download = ls::Download::getText(
        feed::chooseAddress(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid));
    co_await *download;
    if (!download->error().empty()) {
        ls::Debug::log("Trumin icon ERROR: " + download->error(), this);
        adsEnabling = true;
        co_return;
    }
    const ls::XmlDocument doc = ls::XmlDocument::LoadXml(download->text());
    // Not guarded: an error leaving either step ends the routine with the flag as it stands.
    ProcessGamesCount(doc.SelectNodes("games/count"));
    ProcessGames(doc.SelectNodes("games/game"));
}

void TruminServerAds::ProcessGamesCount(const std::vector<ls::XmlNode>& nodes) {
    for (const ls::XmlNode& count : nodes) {
        try {
            // With several count elements the last readable one wins; one that throws leaves
            // countAds as it was.
            countAds = feed::readId(count);
        } catch (const std::exception& e) {
            ls::Debug::log(e.what(), this);
            ls::Debug::log("There is some error in ID so enabling by default", this);
            adsEnabling = true;
        }
    }
}

void TruminServerAds::ProcessGames(const std::vector<ls::XmlNode>& nodes) {
    const std::string& self = ls::AppInfo::bundleIdentifier();
    // With countAds 3 and the counter at 0, the first three elements are checked against ids 1, 2
    // and 3, and a fourth against 3 again.
    for (const ls::XmlNode& game : nodes) {
        // Once per element: the search expects the k-th element to carry id k.
        if (pickGame() < countAds)
            pickGame() += 1;
        else
            ls::Debug::log("Trumin Server ads search completed", this);
        if (feed::readId(game) != pickGame()) continue;
        try {
            promoText = feed::childText(game, "bundleId");
        } catch (const std::exception& e) {
            ls::Debug::log(e.what(), this);
            ls::Debug::log("There is some error in BundleID so enabling by default", this);
            adsEnabling = true;
        }
        // Another app's entry turns ads on for now and the search goes on; this app's entry has
        // the last word.
        if (promoText != self) {
            adsEnabling = true;
            continue;
        }
        ls::Debug::log("Bundle Identifier matched", this);
        try {
            adsValue = feed::childText(game, "adsEnabled");
        } catch (const std::exception& e) {
            ls::Debug::log(e.what(), this);
            ls::Debug::log("There is some error in ADSEnabled tag so enabling by default", this);
            adsEnabling = true;
        }
        // The comparison is exact: "false" turns ads off, while "False" or an empty text leaves
        // them on.
        adsEnabling = adsValue != "false";
        return;
    }
}

}  // namespace lodestone
