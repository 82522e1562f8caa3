/*
 * Tracks which placements are ready and plays them through the hub. Initialize queues a load for
 * each placement, and the queued callback marks it ready. Show uses up that mark and hands a
 * full-screen ad to the presenter; when the ad ends, its result and the next load are queued. The
 * flags live in one State per engine, and IsReady answers false until Initialize has run.
 */
#include "platform/services/network_c.h"

#include <map>
#include <memory>

#include "platform/services/service_hub.h"

namespace ls::services::networkc {

namespace {
constexpr const char* kService = "network-c";
const char* const kPlacements[] = {"video", "rewardedVideo"};

struct State {
    bool initialized = false;
    std::string gameId;
    std::map<std::string, bool> ready;
};

ServiceHub& hub() {
    return ServiceHub::get();
}

std::shared_ptr<State> state() {
    return hub().single<State>("network-c", [] { return std::make_shared<State>(); });
}

void loadPlacement(const std::string& placement) {
    // Without a fill nothing is queued. Later loads start from the end of a show, so a placement
    // that gets no fill stays unready.
    if (!hub().settings().fills("c", placement)) return;
    auto s = state();
    hub().callbacks().post(hub().settings().loadSeconds, [s, placement] {
        s->ready[placement] = true;
        hub().journal().record(kService, "ready", placement, true);
    });
}

const char* resultName(ShowResult r) {
    switch (r) {
        case ShowResult::Failed:
            return "failed";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Finished:
            return "finished";
    }
    return "?";
}
}  // namespace

bool Advertisement::isSupported() {
    return true;
}

bool Advertisement::isInitialized() {
    return state()->initialized;
}

void Advertisement::Initialize(const std::string& gameId) {
    hub().journal().record(kService, "initialize", gameId);
    auto s = state();
    // A repeated call is journalled but keeps the first game id and starts no second round of
    // loads.
    if (s->initialized) return;
    s->initialized = true;
    s->gameId = gameId;
    for (const char* p : kPlacements) loadPlacement(p);
}

bool Advertisement::IsReady(const std::string& placementId) {
    auto s = state();
    auto it = s->ready.find(placementId);
    return s->initialized && it != s->ready.end() && it->second;
}

void Advertisement::Show(const std::string& placementId) {
    Show(placementId, {});
}

void Advertisement::Show(const std::string& placementId, ShowOptions options) {
    hub().journal().record(kService, "show", placementId);
    // Shared because `finish` is copied into both ad handlers and each queued result.
    auto callback = std::make_shared<std::function<void(ShowResult)>>(std::move(options.resultCallback));
    auto finish = [placementId, callback](ShowResult r) {
        // Even an immediate failure goes through the queue, so the result arrives after Show has
        // returned.
        hub().callbacks().post(0, [placementId, callback, r] {
            hub().journal().record(kService, "result", placementId + " " + resultName(r), true);
            if (*callback) (*callback)(r);
        });
    };
    if (!IsReady(placementId)) {
        finish(ShowResult::Failed);
        return;
    }
    // Cleared before presenting, so a second Show while this ad is up reports Failed instead of
    // presenting it twice.
    state()->ready[placementId] = false;
    FullScreenAd shown;
    shown.network = "Network C";
    shown.format = placementId == "rewardedVideo" ? "Rewarded video" : "Video";
    shown.countdown = placementId == "rewardedVideo" ? AdPresenter::kRewardedCountdown : 0;
    shown.closed = [placementId, finish](bool watched) {
        finish(watched ? ShowResult::Finished : ShowResult::Skipped);
        loadPlacement(placementId);
    };
    // Leaving the ad counts as Skipped and still starts the next load, or the placement would stay
    // unready.
    shown.left = [placementId, finish] {
        finish(ShowResult::Skipped);
        loadPlacement(placementId);
    };
    hub().presenter().present(std::move(shown));
}

}  // namespace ls::services::networkc
