#pragma once
// The ad sequence export: the sequences and the maker's bundle ids entered on a scene object,
// written as one compact JSON text for the feed server's authors.

#include <string>
#include <vector>

#include "ads/trumin_sdk.h"
#include "platform/core/engine.h"

namespace lodestone {

struct AllGamesData {
    std::vector<AdSequence> Adsequence;
    std::vector<std::string> AllBundleIds;
};

class JsonGenerator : public ls::Component {
public:
    AllGamesData GamesList;
    std::string JsonString;

    // Both lists hold at least one element.
    bool DataisPresent() const;
    // Fills JsonString, or logs an error and leaves it as it was.
    void GenerateJson();
    // The JSON text, or "abc" (after an error line) when the data is missing.
    std::string FetchJson() const;

    std::string_view typeName() const override { return "JsonGenerator"; }

private:
    std::string toJson() const;
};

}  // namespace lodestone
