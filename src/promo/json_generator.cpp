#include "promo/json_generator.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/data/json_text.h"

namespace lodestone {

bool JsonGenerator::DataisPresent() const {
    return !GamesList.AllBundleIds.empty() && !GamesList.Adsequence.empty();
}

void JsonGenerator::GenerateJson() {
    if (!DataisPresent()) {
        ls::Debug::logError("NO Data in the Inspector window", this);
        return;
    }
    JsonString = toJson();
}

std::string JsonGenerator::FetchJson() const {
    if (!DataisPresent()) {
        ls::Debug::logError("NO Data in the Inspector window, Failed to Fetch", this);
        return "abc";
    }
    return toJson();
}

std::string JsonGenerator::toJson() const {
    // Members in declaration order; count and isFirst are run-time state and stay out.
    nlohmann::ordered_json sequences = nlohmann::ordered_json::array();
    for (const AdSequence& s : GamesList.Adsequence) {
        nlohmann::ordered_json networks = nlohmann::ordered_json::array();
        for (AdNetwork n : s.adSequence) networks.push_back(static_cast<std::int32_t>(n));
        sequences.push_back({{"adSequence", std::move(networks)}, {"skipFirst", s.skipFirst}});
    }
    nlohmann::ordered_json j;
    j["Adsequence"] = std::move(sequences);
    j["AllBundleIds"] = GamesList.AllBundleIds;
    // A bundle id that is not valid UTF-8 is written with replacement characters, not thrown on.
    return ls::compactJson(j);
}

}  // namespace lodestone
