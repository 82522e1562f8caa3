#pragma once
// Analytics hook components that scene objects may carry; they have no behaviour of their own.

#include "platform/core/engine.h"

namespace lodestone {

class MyGameAnalytis : public ls::Component {
public:
    void start() override;
    void executeNow() {}
    void resourceEvent() {}
    void EndLevel() {}
    void failLevel() {}
    std::string_view typeName() const override { return "MyGameAnalytis"; }
};

class TruminEvents : public ls::Component {
public:
    std::string_view typeName() const override { return "TruminEvents"; }
};

}  // namespace lodestone
