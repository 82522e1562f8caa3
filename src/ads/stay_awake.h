#pragma once
// Keeps the screen from sleeping; one lives for the whole run however often its scene loads.

#include "platform/core/engine.h"

namespace lodestone {

class StayAwake : public ls::Component {
public:
    // Whether this run (the current engine) has made its one already.
    static bool& created();

    void onEnable() override;
    std::string_view typeName() const override { return "StayAwake"; }
};

}  // namespace lodestone
