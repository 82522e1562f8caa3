#pragma once
// The queue that delivers the services' callbacks on the main thread, in the frame's
// platform-events phase. Nothing here ever calls back from inside the call that posted it.

#include <cstdint>
#include <functional>
#include <vector>

namespace ls::services {

class CallbackQueue {
public:
    // `now` gives the real seconds the due times are measured in.
    explicit CallbackQueue(std::function<double()> now) : now_(std::move(now)) {}

    // Runs `fn` at the first delivery at or after `delay` real seconds from now (never before the
    // next frame's).
    void post(double delay, std::function<void()> fn);
    // Runs everything that is due now, in due order, ties in the order posted.
    void deliverDue();
    std::size_t pending() const { return queue_.size(); }

private:
    struct Queued {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    std::function<double()> now_;
    std::vector<Queued> queue_;
    std::uint64_t seq_ = 0;
};

}  // namespace ls::services
