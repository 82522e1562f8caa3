#pragma once
// The common machinery of the stand-ins for the outside ad networks and event services, one per
// engine: their settings as the engine found them, the record of every call and event, the queue
// that delivers callbacks on the main thread in the frame's platform-events phase, and the
// presenter of their ads. Nothing here ever calls back from inside the call that caused it.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/callback_queue.h"
#include "platform/services/service_journal.h"
#include "platform/services/service_settings.h"

namespace ls::services {

class ServiceHub : public EngineSystem {
public:
    explicit ServiceHub(Engine& engine);

    // The hub of the current engine (created on first use).
    static ServiceHub& get();

    const ServiceSettings& settings() const { return settings_; }
    ServiceSettings& settings() { return settings_; }

    ServiceJournal& journal() { return journal_; }
    const ServiceJournal& journal() const { return journal_; }
    CallbackQueue& callbacks() { return callbacks_; }
    AdPresenter& presenter() { return presenter_; }
    const AdPresenter& presenter() const { return presenter_; }

    // A per-engine object of a service (network A's shared rewarded video, network C's state),
    // made by `make` on first use.
    template <class T>
    std::shared_ptr<T> single(const std::string& key, std::function<std::shared_ptr<T>()> make) {
        auto& slot = singles_[key];
        if (!slot) slot = make();
        return std::static_pointer_cast<T>(slot);
    }

    // The ad up first (its viewer, its countdown), then the callbacks due.
    void processEvents() override;

private:
    ServiceSettings settings_;
    ServiceJournal journal_;
    CallbackQueue callbacks_;
    AdPresenter presenter_;
    std::map<std::string, std::shared_ptr<void>> singles_;
};

}  // namespace ls::services
