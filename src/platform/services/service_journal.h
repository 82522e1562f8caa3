#pragma once
// The record of every call the game made to an outside service and every event a service raised
// to it, kept in memory for tests and, with --events, appended to a file as JSON lines.

#include <string>
#include <string_view>
#include <vector>

#include "platform/services/events_file.h"

namespace ls {
class Engine;
}

namespace ls::services {

// One entry of the record: a call the game made, or an event a service raised to the game. Pure
// queries (is it loaded, is it ready) are not recorded: the game polls them every frame.
struct ServiceCall {
    double time = 0;      // real seconds since the engine started
    std::string service;  // "network-a", "network-b", "network-c", "analytics", "app-events",
                          // "event-report", "crash-report", "game"
    std::string name;     // "interstitial.load", "interstitial.closed", ...
    std::string detail;   // arguments, or the event's data
    bool event = false;   // raised by the service rather than called by the game
};

class ServiceJournal {
public:
    // Entries are stamped with the engine's real time; `eventsPath` empty keeps no file.
    ServiceJournal(Engine& engine, const std::string& eventsPath);

    void record(std::string service, std::string name, std::string detail = {}, bool event = false);
    const std::vector<ServiceCall>& calls() const { return calls_; }
    // Names of the entries of one service, in order ("interstitial.load", ...).
    std::vector<std::string> names(std::string_view service) const;
    void clear() { calls_.clear(); }

private:
    Engine& engine_;
    std::vector<ServiceCall> calls_;
    EventsFile events_;
};

}  // namespace ls::services
