/*
 * Stamps each call or event with the engine's time, writes it to the events file when one is open,
 * and keeps it in memory for names() to filter.
 */
#include "platform/services/service_journal.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/data/json_text.h"

namespace ls::services {

ServiceJournal::ServiceJournal(Engine& engine, const std::string& eventsPath) : engine_(engine) {
    if (!eventsPath.empty()) events_.open(eventsPath);
}

void ServiceJournal::record(std::string service, std::string name, std::string detail, bool event) {
    const double now = engine_.realtimeSinceStartup();
    if (events_.isOpen()) {
        // The file gets the time rounded to milliseconds, 1.23456 becoming 1.235; the entry in
        // memory keeps full precision.
        nlohmann::json line = {
            {"time", std::round(now * 1000) / 1000}, {"service", service}, {event ? "event" : "call", name}};
        if (!detail.empty()) line["detail"] = detail;
        // A run that cannot keep its events ends, as one that cannot keep its reports does.
        if (!events_.writeLine(compactJson(line) + "\n")) engine_.quit();
    }
    // The strings are moved here, last, because the JSON line above still needs them.
    calls_.push_back({now, std::move(service), std::move(name), std::move(detail), event});
}

std::vector<std::string> ServiceJournal::names(std::string_view service) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.service == service) out.push_back(c.name);
    return out;
}

}  // namespace ls::services
