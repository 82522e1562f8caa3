#pragma once
// Stand-in for the app-events client of network B's maker: named app events, recorded.

#include <string>

namespace ls::services::appevents {

class AppEvents {
public:
    // Starts the client; it reports itself ready a moment later.
    static void Init();
    static bool IsInitialized();
    static void LogAppEvent(const std::string& name);
};

}  // namespace ls::services::appevents
