/*
 * A static flag decides whether the enabled object persists or is destroyed; either way sleep is
 * turned off.
 */
#include "ads/stay_awake.h"

#include "platform/app/app_info.h"

namespace lodestone {

void StayAwake::onEnable() {
    if (created) {
        engine().destroy(gameObject());
    } else {
        engine().dontDestroyOnLoad(gameObject());
        created = true;
    }
    ls::AppInfo::setSleepTimeout(ls::kSleepNeverSleep);
}

}  // namespace lodestone
