#include "platform/services/callback_queue.h"

#include <algorithm>

#include "platform/core/guarded.h"

namespace ls::services {

void CallbackQueue::post(double delay, std::function<void()> fn) {
    // Never inside the call that posted: at the earliest in the next frame's events phase.
    queue_.push_back({now_() + std::max(0.0, delay), ++seq_, std::move(fn)});
}

void CallbackQueue::deliverDue() {
    const double t = now_();
    // Only what was queued before this pass: a callback that posts more waits for the next frame.
    std::vector<Queued> due;
    std::erase_if(queue_, [&](Queued& q) {
        if (q.due > t + 1e-9) return false;
        due.push_back(std::move(q));
        return true;
    });
    std::sort(due.begin(), due.end(), [](const Queued& a, const Queued& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& q : due) guarded(nullptr, "an ad service callback", q.fn);
}

}  // namespace ls::services
