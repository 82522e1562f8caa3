#pragma once
// Stand-in for network C's SDK: initialise with a game id, then placements ("video",
// "rewardedVideo") become ready after the load delay when they fill and load again after each
// show. A show with a result callback hands it failed, skipped or finished.

#include <functional>
#include <string>

namespace ls::services::networkc {

enum class ShowResult { Failed, Skipped, Finished };

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

class Advertisement {
public:
    static bool isSupported();
    static bool isInitialized();
    static void Initialize(const std::string& gameId);
    static bool IsReady(const std::string& placementId);
    static void Show(const std::string& placementId);
    static void Show(const std::string& placementId, ShowOptions options);
};

}  // namespace ls::services::networkc
