/*
 * Loads a native ad of network B and puts its content into the panel's widgets. Enabling the
 * component hides the panel and calls LoadAd, which sets the callbacks before starting the load;
 * the load callback runs fill, which registers the interactive areas, shows the panel and writes
 * the texts. Widgets that are not set are skipped.
 */
#include "ads/fb_native_ad.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/services/crash_report.h"
#include "platform/services/network_b.h"
#include "platform/ui/ui.h"

namespace lodestone {

namespace nb = ls::services::networkb;

void FBNativeAd::onEnable() {
    Log("FB Native ad ready to load.");
    if (ls::GameObject* p = pannel.get()) p->setActive(false);
    // An exception derived from std::exception is logged and recorded as a crash report instead of
    // leaving onEnable; the panel then stays hidden.
    try {
        LoadAd();
    } catch (const std::exception& e) {
        ls::Debug::log(e.what(), this);
        ls::services::crashreport::CrashReport::RecordCustomException("FB Native LoadAd() ", "at FBNativeAd",
                                                                      e.what());
    }
}

void FBNativeAd::LoadAd() {
    // Enabling the component again arrives here with the earlier ad still held, so it is disposed
    // before its pointer is overwritten.
    if (nativeAd) nativeAd->Dispose();
    nativeAd = nb::NativeAd::create(nativeAdId);
    nativeAd->Register(*gameObject());
    // The handlers hold a handle, not this: the ad may call back after the panel is gone.
    ls::Ref<FBNativeAd> self = this;
    nativeAd->NativeAdDidLoad = [self] {
        if (FBNativeAd* me = self.get()) me->fill();
    };
    nativeAd->NativeAdDidDownloadMedia = [self] {
        if (FBNativeAd* me = self.get()) me->Log("FB Native ad media downloaded");
    };
    nativeAd->NativeAdDidFailWithError = [self](const std::string& error) {
        if (FBNativeAd* me = self.get()) me->Log("FB Native ad failed to load with error: " + error);
    };
    nativeAd->NativeAdWillLogImpression = [self] {
        if (FBNativeAd* me = self.get()) me->Log("FB Native ad logged impression.");
    };
    nativeAd->NativeAdDidClick = [self] {
        if (FBNativeAd* me = self.get()) me->Log("FB Native ad clicked.");
    };
    nativeAd->LoadAd();
    Log("FB Native ad loading...");
}

void FBNativeAd::fill() {
    if (!nativeAd) return;
    // The button handle is tested because its game object is reached through it; the other two
    // handles pass their pointer as it is, null included.
    nativeAd->RegisterGameObjectsForInteraction(
        mediaView.get(), callToActionButton ? callToActionButton->gameObject() : nullptr, iconImage.get());
    if (ls::GameObject* p = pannel.get()) p->setActive(true);
    Log(std::string("FB Native ad loaded and is ") + (nativeAd->IsValid() ? "valid" : "invalid") + ".");
    if (auto* choices = adChoices.get()) choices->SetAd(nativeAd);
    if (auto* t = advertiserName.get()) t->setText(nativeAd->AdvertiserName);
    if (auto* t = socialContext.get()) t->setText(nativeAd->SocialContext);
    if (auto* t = body.get()) t->setText(nativeAd->Body);
    if (auto* t = sponsored.get()) t->setText(nativeAd->AdTranslation);
    // The caption has no field of its own: it is the Text found under the button, and a button
    // without one is left as it is.
    if (ls::Button* cta = callToActionButton.get())
        if (auto* t = cta->getComponentInChildren<ls::Text>()) t->setText(nativeAd->CallToAction);
}

void FBNativeAd::Log(const std::string& s) {
    ls::Debug::log(s, this);
}

void FBNativeAd::onDestroy() {
    if (nativeAd) nativeAd->Dispose();
    nativeAd.reset();
    Log("FB NativeAdTest was destroyed!");
}

}  // namespace lodestone
