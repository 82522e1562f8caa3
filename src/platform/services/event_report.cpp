/*
 * Writes custom events and level starts and ends straight to the journal; it keeps no state, so a
 * level's end isn't checked against its start.
 */
#include "platform/services/event_report.h"

#include <sstream>

#include "platform/services/service_hub.h"

namespace ls::services::eventreport {

namespace {
constexpr const char* kService = "event-report";
}

void EventReport::CustomEvent(const std::string& name) {
    ServiceHub::get().journal().record(kService, "custom", name);
}

void EventReport::LevelStart(const std::string& levelName) {
    ServiceHub::get().journal().record(kService, "levelStart", levelName);
}

void EventReport::LevelEnd(const std::string& levelName, std::optional<double> score,
                           std::optional<bool> success) {
    std::ostringstream detail;
    detail << levelName;
    // A missing score or result is left out, not written as zero or failure: "L3" with 12 and true
    // gives "L3 score 12 success".
    if (score) detail << " score " << *score;
    if (success) detail << (*success ? " success" : " failure");
    ServiceHub::get().journal().record(kService, "levelEnd", detail.str());
}

}  // namespace ls::services::eventreport
