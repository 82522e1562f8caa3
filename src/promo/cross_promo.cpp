/*
 * Keeps one promotion ready by cycling through fetch, show and close. A fetch hides the panel,
 * downloads the feed and runs the shared count and pick steps; the pick then calls back to load
 * the picture, or to fetch again when the entry is this app. Showing needs both `network` and a
 * finished `www`, and closing starts the next fetch.
 */
#include "promo/cross_promo.h"

#include <algorithm>

#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "promo/feed_reader.h"

namespace lodestone {

CrossPromo::CrossPromo()
    : crossPromoXMLUrlIOS(feed::address(feed::kInterstitialFeed)),
      crossPromoXMLUrlWeb(feed::address(feed::kInterstitialFeed)),
      crossPromoXMLUrlAndroid(feed::address(feed::kInterstitialFeed)) {}

void CrossPromo::start() {
    fetch(true);
}

void CrossPromo::fetch(bool natural) {
    // A natural fetch restores the full allowance of skip-self refetches; a refetch passes false
    // so that its run keeps being counted.
    if (natural) selfMatches_ = 0;
    startCoroutine(fetchRoutine());
}

ls::Routine CrossPromo::fetchRoutine() {
    ls::Transform* parent = transform().parent();
    thisCanv = parent ? parent->gameObject()->getComponent<ls::Canvas>() : nullptr;

    // Looked up by name only while the reference is empty. A missing label is logged and the fetch
    // goes on without it.
    if (!txtTitle) {
        ls::GameObject* o = engine().find("_t8t_title");
        if (ls::Text* t = o ? o->getComponent<ls::Text>() : nullptr)
            txtTitle = t;
        else
            ls::Debug::log("No text label named \"_t8t_title\" for the house interstitial's title", this);
    }
    if (!imgPromo512) {
        ls::GameObject* o = engine().find("_promo512");
        if (ls::RawImage* r = o ? o->getComponent<ls::RawImage>() : nullptr)
            imgPromo512 = r;
        else
            ls::Debug::log("No raw image named \"_promo512\" for the house interstitial's picture", this);
    }

    ls::Canvas* canvas = thisCanv.get();
    if (!canvas) throw std::runtime_error("The house interstitial's parent object has no canvas");
    // Above every canvas there is now, its own included, so each fetch raises it by at least one.
    for (ls::Canvas* other : engine().findObjectsOfType<ls::Canvas>())
        if (other->sortingOrder() >= canvas->sortingOrder())
            canvas->setSortingOrder(other->sortingOrder() + 1);
    // Every fetch hides the panel, so a request made while it is showing takes it off the screen.
    canvas->setEnabled(false);
    if (auto* group = getComponent<ls::CanvasGroup>()) group->setAlpha(0);

    auto download = ls::Download::getText(
        feed::chooseAddress(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid));
    co_await *download;
    // A failed download leaves the earlier link, title and picture in place, so a promotion that
    // was ready can still be shown.
    if (!download->error().empty()) {
        ls::Debug::log("Trumin Interstitial ERROR: " + download->error(), this);
        co_return;
    }
    const ls::XmlDocument doc = ls::XmlDocument::LoadXml(download->text());
    feed::runSteps(
        doc, this, [this](const auto& counts) { ProcessGamesCount(counts); },
        [this](const auto& games) { ProcessGames(games); });
    // Reached even if a step failed, because `runSteps` logs errors instead of passing them on.
    // Whether a picture exists is judged separately through `www`.
    network = true;
}

void CrossPromo::ProcessGamesCount(const std::vector<ls::XmlNode>& nodes) {
    feed::readCount(nodes, countAds);
}

void CrossPromo::ProcessGames(const std::vector<ls::XmlNode>& nodes) {
    // The pick writes straight into this component's fields through references, while `countAds`
    // is copied, already updated by the count step.
    feed::RotatingPick pick{pickGame(), countAds, link, linkRead_,
                            promoText,  thumbURL, this, "name matched intersitial",
                            {},         {},       {}};
    pick.onSelfMatch = [this] {
        if (!feed::mayRefetchSelf(selfMatches_, countAds)) {
            ls::Debug::log(
                "Trumin Interstitial: every game in reach is this app; no refetch until the next request",
                this);
            return;
        }
        fetch(false);
    };
    pick.onOtherGame = [this] { selfMatches_ = 0; };
    pick.setThumb = [this] { startCoroutine(setThumb()); };
    pick.run(nodes);
}

ls::Routine CrossPromo::setThumb() {
    // A relative picture address is resolved against the feed address of the running platform, so
    // the same choice is made here as for the download.
    www = ls::Download::getPicture(feed::resolveAddress(
        feed::chooseAddress(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid), thumbURL));
    auto picture = www;  // the next image routine may replace www while this one waits
    if (ls::Text* t = txtTitle.get()) t->setText(promoText);
    co_await *picture;
}

void CrossPromo::showTruminAds() {
    if (!network) return;
    // A newer pick replaces `www` at once, so the panel is not ready again until that picture
    // finishes, even if an older one had loaded.
    if (!www || !www->isDone()) {
        ls::Debug::log("Trumin Int: no ads available", this);
        return;
    }
    if (ls::Canvas* c = thisCanv.get()) c->setEnabled(true);
    if (ls::RawImage* img = imgPromo512.get()) img->setTexture(www->texture());
    if (auto* group = getComponent<ls::CanvasGroup>()) group->setAlpha(1);
}

void CrossPromo::goPromoGame() {
    // The link is used before closing, as closing starts a fetch that will pick another.
    ls::AppInfo::openUrl(link);
    closePromoGame();
}

void CrossPromo::closePromoGame() {
    if (auto* group = getComponent<ls::CanvasGroup>()) group->setAlpha(0);
    if (ls::Canvas* c = thisCanv.get()) c->setEnabled(false);
    fetch(true);
}

void CrossPromo::requestTruminAds() {
    fetch(true);
}

}  // namespace lodestone
