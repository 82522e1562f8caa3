/*
 * Recorders that share one Journal append to it in call order, so a test can compare the vector
 * with the exact interleaving of hooks across several components. The journal is held by reference
 * and must outlive them, up to their last onDestroy.
 */
#pragma once
// A component that writes every hook it receives to a shared journal, as "name.hook".

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
public:
    // With ticks false the three update hooks write nothing, leaving just the lifecycle entries to
    // compare.
    Recorder(Journal& journal, std::string label, bool ticks = true)
        : j_(journal), label_(std::move(label)), ticks_(ticks) {}
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void start() override { note("start"); }
    void fixedUpdate() override {
        if (ticks_) note("fixedUpdate");
    }
    void update() override {
        if (ticks_) note("update");
    }
    void lateUpdate() override {
        if (ticks_) note("lateUpdate");
    }
    void onDestroy() override { note("onDestroy"); }
    std::string_view typeName() const override { return "Recorder"; }

private:
    void note(const char* hook) { j_.push_back(label_ + "." + hook); }
    Journal& j_;
    std::string label_;
    bool ticks_;
};

}  // namespace ls::test
