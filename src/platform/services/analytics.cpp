/*
 * Turns progression and design events into journal entries under one service name, written during
 * the call with no queue or callback.
 */
#include "platform/services/analytics.h"

#include "platform/services/service_hub.h"

namespace ls::services::analytics {

namespace {
constexpr const char* kService = "analytics";
const char* statusName(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return "?";
}
}  // namespace

void GameAnalytics::Initialize() {
    ServiceHub::get().journal().record(kService, "initialize");
}

void GameAnalytics::NewProgressionEvent(ProgressionStatus status, const std::string& progression) {
    // Complete with "world1" is recorded as "progression.complete" with "world1" as its detail.
    ServiceHub::get().journal().record(kService, std::string("progression.") + statusName(status),
                                       progression);
}

void GameAnalytics::NewDesignEvent(const std::string& eventId) {
    ServiceHub::get().journal().record(kService, "design", eventId);
}

}  // namespace ls::services::analytics
