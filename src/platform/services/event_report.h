#pragma once
// Stand-in for the event-report client: custom events and level start and end, recorded.

#include <optional>
#include <string>

namespace ls::services::eventreport {

class EventReport {
public:
    static void CustomEvent(const std::string& name);
    static void LevelStart(const std::string& levelName);
    static void LevelEnd(const std::string& levelName, std::optional<double> score,
                         std::optional<bool> success);
};

}  // namespace ls::services::eventreport
