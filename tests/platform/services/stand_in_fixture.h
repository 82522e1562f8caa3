#pragma once
// An engine with the ad stand-ins on fresh settings, stepped at 60 frames a second, and the
// events a service raised, as "name detail". Settings set before make() are the next engine's.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/services/service_hub.h"

namespace ls::services::test {

struct StandInFixture : testing::Test {
    // A fresh engine: default settings, no input.
    void SetUp() override { engine = std::make_unique<Engine>(); }
    void TearDown() override { engine.reset(); }
    // A new engine, on the service settings as they stand now.
    void make() {
        const ServiceSettings settings = serviceSettings();
        engine.reset();
        engine = std::make_unique<Engine>();
        serviceSettings() = settings;
    }
    ServiceHub& hub() { return engine->system<ServiceHub>(); }
    void wait(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) engine->advanceFrame();
    }
    std::vector<std::string> events(const std::string& service) {
        std::vector<std::string> out;
        for (const auto& c : hub().journal().calls())
            if (c.event && c.service == service)
                out.push_back(c.name + (c.detail.empty() ? "" : " " + c.detail));
        return out;
    }
    std::unique_ptr<Engine> engine;
};

}  // namespace ls::services::test
