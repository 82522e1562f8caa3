#pragma once
// A native ad of network B laid out in the game's own panel: the panel stays hidden until an ad
// has loaded, then shows the ad's texts; the media, icon and call-to-action areas are registered
// with the network, which fills and tracks them itself. One ad per activation, no reload.

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace ls {
class Text;
class Button;
namespace services::networkb {
class NativeAd;
class AdChoices;
}  // namespace services::networkb
}  // namespace ls

namespace lodestone {

class FBNativeAd : public ls::Component {
public:
    ls::Ref<ls::GameObject> pannel;
    ls::Ref<ls::Text> advertiserName;
    ls::Ref<ls::Text> socialContext;
    ls::Ref<ls::Text> body;
    ls::Ref<ls::Text> sponsored;
    ls::Ref<ls::GameObject> mediaView;
    ls::Ref<ls::GameObject> iconImage;
    ls::Ref<ls::Button> callToActionButton;
    ls::Ref<ls::services::networkb::AdChoices> adChoices;
    std::string nativeAdId = "YOUR_PLACEMENT_ID";

    void onEnable() override;
    void onDestroy() override;

    // Releases the current ad and requests a new one.
    void LoadAd();
    void Log(const std::string& s);

    std::string_view typeName() const override { return "FBNativeAd"; }

private:
    void fill();

    std::shared_ptr<ls::services::networkb::NativeAd> nativeAd;
};

}  // namespace lodestone
