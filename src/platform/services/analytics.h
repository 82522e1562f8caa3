#pragma once
// Stand-in for the analytics client: progression and design events, recorded.

#include <string>

namespace ls::services::analytics {

enum class ProgressionStatus { Start, Complete, Fail };

class GameAnalytics {
public:
    static void Initialize();
    static void NewProgressionEvent(ProgressionStatus status, const std::string& progression);
    static void NewDesignEvent(const std::string& eventId);
};

}  // namespace ls::services::analytics
