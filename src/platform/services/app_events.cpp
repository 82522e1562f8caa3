/*
 * Records app events in the journal during the call and keeps a ready flag that Init raises
 * through the callback queue, so readiness comes in a later delivery, never inside Init itself.
 */
#include "platform/services/app_events.h"

#include <memory>

#include "platform/services/service_hub.h"

namespace ls::services::appevents {

namespace {
constexpr const char* kService = "app-events";
struct State {
    bool ready = false;
};
std::shared_ptr<State> state() {
    return ServiceHub::get().single<State>(kService, [] { return std::make_shared<State>(); });
}
}  // namespace

void AppEvents::Init() {
    ServiceHub& hub = ServiceHub::get();
    hub.journal().record(kService, "init");
    auto s = state();
    hub.callbacks().post(0, [s] {
        s->ready = true;
        ServiceHub::get().journal().record(kService, "initialized", "", true);
    });
}

bool AppEvents::IsInitialized() {
    return state()->ready;
}

void AppEvents::LogAppEvent(const std::string& name) {
    // Logging doesn't look at the ready flag, so events sent before Init's answer are recorded
    // too.
    ServiceHub::get().journal().record(kService, "event", name);
}

}  // namespace ls::services::appevents
