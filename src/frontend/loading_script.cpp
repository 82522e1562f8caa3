/*
 * Holds a background scene load at the point of activation until a four-second tween completes, so
 * the switch waits for both the load and the bar. The tip comes from a stored index that moves on
 * at each start, and the HUD panel's height follows the current match mode.
 */
#include "frontend/loading_script.h"

#include "match/game_manager.h"
#include "platform/store/preference_store.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace lodestone {

void LoadingScript::onEnable() {
    load_ = engine().loadSceneAsync(levelToLoad);
    load_->allowSceneActivation = false;
    ls::Ref<LoadingScript> self = this;
    // The completion callback shares ownership of the operation, so it can release the scene even
    // if this component is gone by then.
    std::shared_ptr<ls::AsyncOperation> load = load_;
    engine()
        .tweens()
        .value(gameObject(), count, count + 1, 4.0f)
        .setOnUpdate([self](float v) {
            if (auto* s = self.get()) {
                s->count = v;
                if (auto* img = s->fillImage.get()) img->setFillAmount(v);
            }
        })
        .setOnComplete([load] { load->allowSceneActivation = true; });
}

void TipsScript::start() {
    if (tipsList.empty()) return;
    auto& store = ls::PreferenceStore::current();
    int i = store.getInt("TipsIndex", 0);
    // A list shortened since the index was stored starts over.
    if (i < 0 || i >= static_cast<int>(tipsList.size())) i = 0;
    if (auto* t = tipsText.get()) t->setText(tipsList[static_cast<std::size_t>(i)]);
    // With three tips, index 2 is followed by 0.
    store.setInt("TipsIndex", (i + 1) % static_cast<int>(tipsList.size()));
}

void HUDScript::start() {
    auto* panel = panelTransform.get();
    if (!panel) return;
    auto* gm = GameManager::instance.get();
    const bool survival = gm && gm->currentMode == GameMode::survival;
    panel->setSizeDelta(survival ? ls::Vec2(310, 175) : ls::Vec2(310, 250));
}

}  // namespace lodestone
