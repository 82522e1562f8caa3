/*
 * Stops the screen sleeping and keeps one surviving object: the first to be enabled sets a flag
 * held by the engine, and later copies destroy their own game object.
 */
#include "ads/stay_awake.h"

#include "platform/app/app_info.h"

namespace lodestone {

namespace {
struct StayAwakeMade final : ls::EngineSystem {
    explicit StayAwakeMade(ls::Engine&) {}
    bool made = false;
};
}  // namespace

bool& StayAwake::created() {
    return ls::Engine::get().system<StayAwakeMade>().made;
}

void StayAwake::onEnable() {
    if (created()) {
        engine().destroy(gameObject());
    } else {
        engine().dontDestroyOnLoad(gameObject());
        created() = true;
    }
    ls::AppInfo::setSleepTimeout(ls::kSleepNeverSleep);
}

}  // namespace lodestone
