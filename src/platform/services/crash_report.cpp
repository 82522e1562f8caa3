/*
 * Joins a custom exception's three texts with " | " into one journal entry; an empty text still
 * leaves its separators, so the parts keep their positions.
 */
#include "platform/services/crash_report.h"

#include "platform/services/service_hub.h"

namespace ls::services::crashreport {

void CrashReport::RecordCustomException(const std::string& name, const std::string& reason,
                                        const std::string& stackTrace) {
    ServiceHub::get().journal().record("crash-report", "customException",
                                       name + " | " + reason + " | " + stackTrace);
}

}  // namespace ls::services::crashreport
