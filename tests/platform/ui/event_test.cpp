/*
 * Checks which listeners an event calls when the list changes between or during calls, and that a
 * throwing listener neither stops the others nor goes unlogged.
 */
#include "platform/ui/event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace ls {
namespace {

TEST(EventTest, RemovedListenerIsNotCalledAndListenersAddedDuringACallWaitForTheNext) {
    Event<int> e;
    std::vector<std::string> calls;
    const auto first = e.addListener([&](int v) { calls.push_back("first " + std::to_string(v)); });
    e.addListener([&](int v) {
        calls.push_back("second " + std::to_string(v));
        // Runs on both invokes, so two late listeners get added. The one added during invoke(1)
        // gives "late 2"; the one added during invoke(2) is not called at all.
        e.addListener([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    e.invoke(1);
    e.removeListener(first);
    e.removeListener(12345);  // unknown: ignored
    e.invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 2", "late 2"}));
}

TEST(EventTest, ExceptionInOneListenerIsLoggedAndTheRestRun) {
    LogCapture log;
    Event<> e(nullptr, "Test.onThing listener");
    int ran = 0;
    // Added first, so the counter in the next listener proves that the call went on past the
    // throw.
    e.addListener([] { throw std::logic_error("bad"); });
    e.addListener([&] { ++ran; });
    e.invoke();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log.errorLines(),
              (std::vector<std::string>{"Unhandled exception in Test.onThing listener: bad"}));
}

}  // namespace
}  // namespace ls
