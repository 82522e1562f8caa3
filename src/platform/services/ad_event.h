#pragma once
// An SDK event the game attaches handlers to: every handler gets the sender and the event data.

#include <functional>
#include <string>
#include <vector>

namespace ls::services {

struct EventArgs {};

template <class Sender, class Args = EventArgs>
class AdEvent {
public:
    using Handler = std::function<void(Sender& sender, const Args& args)>;
    AdEvent& operator+=(Handler h) {
        handlers_.push_back(std::move(h));
        return *this;
    }
    std::size_t handlerCount() const { return handlers_.size(); }
    // Calls every handler attached so far, in attachment order.
    void raise(Sender& sender, const Args& args = {}) const {
        auto copy = handlers_;
        for (auto& h : copy) h(sender, args);
    }

private:
    std::vector<Handler> handlers_;
};

}  // namespace ls::services
