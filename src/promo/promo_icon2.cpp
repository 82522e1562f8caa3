/*
 * Keeps the icon invisible while a coroutine downloads the feed, passes the count and the games to
 * the two Process methods, and has a second coroutine load the chosen picture and reveal it. start
 * and a tap enter this chain with fetch(true). A pick that lands on this app enters it again with
 * fetch(false), so selfMatches_ carries over and can end the loop.
 */
#include "promo/promo_icon2.h"

#include <algorithm>

#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/net/download.h"
#include "promo/feed_reader.h"

namespace lodestone {

PromoIcon2::PromoIcon2()
    : crossPromoXMLUrlIOS(feed::address(feed::kIconFeedIOS)),
      crossPromoXMLUrlWeb(feed::address(feed::kIconFeedAndroid)),
      crossPromoXMLUrlAndroid(feed::address(feed::kIconFeedAndroid)) {}

void PromoIcon2::start() {
    fetch(true);
}

void PromoIcon2::fetch(bool natural) {
    // Refetches after a self match skip this, so the tally survives from one to the next.
    if (natural) selfMatches_ = 0;
    startCoroutine(fetchRoutine());
}

ls::Routine PromoIcon2::fetchRoutine() {
    if (auto* group = getComponent<ls::CanvasGroup>()) group->setAlpha(0);
    auto download = ls::Download::getText(
        feed::chooseAddress(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid));
    co_await *download;
    if (!download->error().empty()) {
        // The alpha set to 0 above stays, so a failed feed leaves the icon hidden until a later
        // fetch succeeds.
        ls::Debug::log("Trumin icon ERROR: " + download->error(), this);
        co_return;
    }
    const ls::XmlDocument doc = ls::XmlDocument::LoadXml(download->text());
    feed::runSteps(
        doc, this, [this](const auto& counts) { ProcessGamesCount(counts); },
        [this](const auto& games) { ProcessGames(games); });
}

void PromoIcon2::ProcessGamesCount(const std::vector<ls::XmlNode>& nodes) {
    feed::readCount(nodes, countAds);
}

void PromoIcon2::ProcessGames(const std::vector<ls::XmlNode>& nodes) {
    feed::RotatingPick pick{pickGame(), countAds, link, linkRead_,
                            promoText,  thumbURL, this, "trumin icon name matched",
                            {},         {},       {}};
    pick.onSelfMatch = [this] {
        if (!feed::mayRefetchSelf(selfMatches_, countAds)) {
            ls::Debug::log("Trumin icon: every game in reach is this app; no refetch until the next tap",
                           this);
            return;
        }
        fetch(false);
    };
    pick.onOtherGame = [this] { selfMatches_ = 0; };
    pick.setThumb = [this] { startCoroutine(setThumb()); };
    pick.run(nodes);
}

ls::Routine PromoIcon2::setThumb() {
    // thumbURL is resolved against the address of the feed it came from.
    auto www = ls::Download::getPicture(feed::resolveAddress(
        feed::chooseAddress(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid), thumbURL));
    co_await *www;
    // Anything short of full progress leaves the icon hidden.
    if (www->progress() == 1.0f) {
        if (ls::RawImage* img = promoImage.get()) img->setTexture(www->texture());
        if (auto* group = getComponent<ls::CanvasGroup>()) group->setAlpha(1);
    }
}

void PromoIcon2::goPromoGame() {
    ls::AppInfo::openUrl(link);
    fetch(true);
}

}  // namespace lodestone
