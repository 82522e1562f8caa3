#pragma once
// The house interstitial: a full-screen promotion of another of the maker's games. It fetches the
// interstitial feed ahead of time, picks the next game in rotation (passing over this app),
// sets the title and downloads the picture; showTruminAds then only reveals what is ready. Every
// close fetches again, so each showing promotes the next game.
//
// Sits on a child of an object carrying a canvas; its own object carries a canvas group.

#include <memory>
#include <string>
#include <vector>

#include "ads/house_interstitial.h"
#include "platform/core/engine.h"
#include "platform/data/xml.h"
#include "platform/net/download.h"
#include "platform/ui/ui.h"
#include "promo/feed_reader.h"

namespace lodestone {

class CrossPromo : public HouseInterstitial {
private:
    std::string promoText, thumbURL, link;

public:
    // The feed addresses; a scene object may override them.
    std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;

private:
    std::shared_ptr<ls::Download> www;
    ls::Ref<ls::Canvas> thisCanv;

public:
    // Set on the template, or found by the names "_t8t_title" and "_promo512".
    ls::Ref<ls::Text> txtTitle;
    ls::Ref<ls::RawImage> imgPromo512;

private:
    bool network = false;
    int countAds = 3;

public:
    // The rotation counter of every house interstitial in the run; never reset.
    static double& pickGame() { return feed::pickCounter<CrossPromo>(); }

    CrossPromo();

    void start() override;
    std::string_view typeName() const override { return "CrossPromo"; }

    // Fetches the feed again, whether or not a fetch is under way.
    void requestTruminAds();
    // Shows the panel if a promotion is ready; reports nothing back.
    void showTruminAds() override;
    // The store button: opens the promoted game's store page, then closes.
    void goPromoGame();
    // The close button: hides the panel and fetches again.
    void closePromoGame();

    void ProcessGamesCount(const std::vector<ls::XmlNode>& nodes);
    void ProcessGames(const std::vector<ls::XmlNode>& nodes);

    // For tests and the mediator's log: whether a feed has been parsed, and what is picked.
    bool hasNetwork() const { return network; }
    // Whether showTruminAds would show the panel now.
    bool hasAdReady() const { return network && www && www->isDone(); }
    const std::string& currentLink() const { return link; }
    const std::string& currentTitle() const { return promoText; }

private:
    // `natural`: started by the platform or a button, not by the skip-self rule.
    void fetch(bool natural);
    ls::Routine fetchRoutine();
    ls::Routine setThumb();

    int selfMatches_ = 0;    // consecutive skip-self refetches since the last natural fetch
    bool linkRead_ = false;  // a Link was read once, even an empty one
};

}  // namespace lodestone
