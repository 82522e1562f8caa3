#pragma once
// The promo icon: a small tappable picture advertising another of the maker's games. It fetches
// the icon feed, picks the next game in rotation (passing over this app), downloads that game's
// icon and only then shows itself. A tap opens the store page and starts over with the next game.
//
// Its object carries a canvas group (alpha hides the icon; a hidden icon still takes taps) and the
// raw image named in promoImage.

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/data/xml.h"
#include "platform/ui/ui.h"
#include "promo/feed_reader.h"

namespace lodestone {

class PromoIcon2 : public ls::Component {
private:
    std::string promoText, thumbURL, link;
    std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;

public:
    ls::Ref<ls::RawImage> promoImage;

private:
    int countAds = 3;

public:
    // The rotation counter of every promo icon in the run, apart from the interstitial's.
    static double& pickGame() { return feed::pickCounter<PromoIcon2>(); }

    PromoIcon2();

    void start() override;
    std::string_view typeName() const override { return "PromoIcon2"; }

    // A tap: opens the store page and fetches again.
    void goPromoGame();

    void ProcessGamesCount(const std::vector<ls::XmlNode>& nodes);
    void ProcessGames(const std::vector<ls::XmlNode>& nodes);

    const std::string& currentLink() const { return link; }

private:
    void fetch(bool natural);
    ls::Routine fetchRoutine();
    ls::Routine setThumb();

    int selfMatches_ = 0;    // consecutive skip-self refetches since the last natural fetch
    bool linkRead_ = false;  // a Link was read once, even an empty one
};

}  // namespace lodestone
