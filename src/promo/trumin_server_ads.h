#pragma once
// The remote ads switch: downloads the ads settings feed once, finds this app's entry and
// publishes whether the maker wants ads in it. Every doubt resolves to ads on. Nothing in the game
// acts on the flag.

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/run_value.h"
#include "platform/data/xml.h"
#include "promo/feed_reader.h"

namespace lodestone {

class TruminServerAds : public ls::Component {
public:
    // The answer (true: ads on); until the fetch ends, what the scene set.
    bool adsEnabling = false;

private:
    // The registered switch, one per run.
    static ls::Ref<TruminServerAds>& registered() {
        return ls::runValue<TruminServerAds, ls::Ref<TruminServerAds>>();
    }
    std::string promoText;  // the last bundleId read
    std::string adsValue;   // the last adsEnabled read
    std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;
    int countAds = 3;

public:
    // The search counter of every switch in the run; advances once per game element read.
    static double& pickGame() { return feed::pickCounter<TruminServerAds>(); }

    TruminServerAds();

    // The registered switch; if none is alive, the first active and enabled one among the scene's
    // objects is registered and kept across scene loads. Null when there is none.
    static TruminServerAds* Instance();

    void start() override;
    std::string_view typeName() const override { return "TruminServerAds"; }

    void ProcessGamesCount(const std::vector<ls::XmlNode>& nodes);
    void ProcessGames(const std::vector<ls::XmlNode>& nodes);

private:
    ls::Routine fetchRoutine();
};

}  // namespace lodestone
