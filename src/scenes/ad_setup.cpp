#include "scenes/ad_setup.h"

#include <cerrno>
#include <cstring>

#include "ads/fb_interstitial_ad.h"
#include "ads/fb_rewarded_video_ad.h"
#include "ads/stay_awake.h"
#include "platform/app/app_info.h"
#include "scenes/promo_prefabs.h"

namespace lodestone {

std::vector<AdSequence> buildAdSequences() {
    // Network A first, network B as its fallback, and the house interstitial last: it always
    // counts as shown, so nothing after it would ever be tried.
    AdSequence restart;
    restart.adSequence = {AdNetwork::ADMOBINTERSTITIAL, AdNetwork::FBInterstitial,
                          AdNetwork::TRUMININTERSTITIAL};
    restart.skipFirst = true;
    return {restart};
}

std::vector<std::string> buildBundleIds() {
    // This app first, then the maker's other apps as the bundled feeds list them.
    std::vector<std::string> ids{ls::AppInfo::bundleIdentifier()};
    for (const char* other :
         {"io.lodestone.rocketgardens", "io.lodestone.tidaltiles", "io.lodestone.paperpilots"})
        if (ids.front() != other) ids.emplace_back(other);
    return ids;
}

AllGamesData buildAdExportData() {
    return {buildAdSequences(), buildBundleIds()};
}

int printAdExport(const AllGamesData& data, std::FILE* out) {
    // A generator of its own in an engine of its own: the export starts no ad network.
    ls::Engine engine;
    auto* gen = engine.createObject("JsonGenerator").addComponent<JsonGenerator>();
    gen->GamesList = data;
    const std::string json = gen->FetchJson() + "\n";
    if (!gen->DataisPresent()) return 1;
    errno = 0;
    if (std::fwrite(json.data(), 1, json.size(), out) != json.size() || std::fflush(out) != 0) {
        std::fprintf(stderr, "lodestone: cannot write the ad sequence export: %s\n",
                     std::strerror(errno ? errno : EIO));
        return kExportNotWritten;
    }
    return 0;
}

std::optional<int> exportAdsCommand(const GameOptions& options) {
    if (!options.exportAds) return std::nullopt;
    // Written to a closed standard output (now /dev/null), the export would vanish without a word.
    if (ls::standardOutputClosed()) {
        std::fputs("lodestone: cannot write the ad sequence export: standard output is closed\n", stderr);
        return 1;
    }
    const int status = printAdExport(buildAdExportData(), stdout);
    // The log may be a file: say it where the person who asked will see it too.
    if (status == 1) std::fputs("lodestone: NO Data in the Inspector window, Failed to Fetch\n", stderr);
    return status == 0 ? 0 : 1;
}

TruminSdk* buildAdMediator(ls::Engine& e) {
    ls::GameObject& root = e.createObject("TruminSdk");
    auto* sdk = root.addComponent<TruminSdk>();
    sdk->adSequences = buildAdSequences();
    sdk->RewPriority.adSequence = {AdNetwork::ADMOBREWARDEDVIDEO, AdNetwork::UnityRewardedVideo};
    sdk->admobBanner = false;
    sdk->admobBannerPosition = 1;
    sdk->gpMoreFunURL = "https://example.com/lodestone/more-games";
    sdk->gpAdmobAppID = "ca-app-pub-0000000000000000~0000000000";
    sdk->gpAdmobBannerID = "ca-app-pub-0000000000000000/0000000001";
    sdk->gpAdmobInterstitialID = "ca-app-pub-0000000000000000/0000000002";
    sdk->gpAdmobRewardedID = "ca-app-pub-0000000000000000/0000000003";
    sdk->gpUnityAdsID = "0000000";
    sdk->gpFbInterstitialID = "000000000000000_000000000000001";
    sdk->gpFbRewardedID = "000000000000000_000000000000002";
    sdk->aSMoreFunURL = sdk->gpMoreFunURL;
    sdk->aSRateUsURL = "https://example.com/lodestone/rate?id=";
    sdk->aSAdmobAppID = sdk->gpAdmobAppID;
    sdk->aSAdmobBannerID = sdk->gpAdmobBannerID;
    sdk->aSAdmobInterstitialID = sdk->gpAdmobInterstitialID;
    sdk->aSAdmobRewardedID = sdk->gpAdmobRewardedID;
    sdk->aSUnityAdsID = sdk->gpUnityAdsID;
    sdk->aSFbInterstitialID = sdk->gpFbInterstitialID;
    sdk->aSFbRewardedID = sdk->gpFbRewardedID;
    sdk->TruminCrossPromo = &truminCrossPromoPrefab();
    sdk->fbInterstitialAd =
        e.createObject("FBInterstitialAd", &root.transform()).addComponent<FBInterstitialAd>();
    sdk->fbRewardedVideoAd =
        e.createObject("FBRewardedVideoAd", &root.transform()).addComponent<FBRewardedVideoAd>();

    e.createObject("StayAwake").addComponent<StayAwake>();
    return sdk;
}

}  // namespace lodestone
