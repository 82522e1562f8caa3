#include "ads/trumin_sdk.h"

#include "platform/app/app_info.h"

namespace lodestone {

TruminSdk* TruminSdk::Instance() {
    if (!_instance) {
        if (ls::Engine* engine = ls::Engine::current()) {
            if (TruminSdk* found = engine->findObjectOfType<TruminSdk>(true)) {
                _instance = found;
                engine->dontDestroyOnLoad(found->gameObject());
            }
        }
    }
    return _instance.get();
}

void TruminSdk::onEnable() {
    bundleIdentifier = ls::AppInfo::bundleIdentifier();
    if (!_instance) {
        _instance = this;
        initialize();
        engine().dontDestroyOnLoad(gameObject());
    } else if (_instance.get() != this) {
        engine().destroy(gameObject());
    }
}

void TruminSdk::initialize() {
    if (initialized) return;
    initialized = true;
}

void TruminSdk::ShowSequence(int /*sequence*/) {}

}  // namespace lodestone
