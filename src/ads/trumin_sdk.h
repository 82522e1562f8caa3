#pragma once
// The ad mediator: the one entry point through which the game asks for full-screen ads. The
// first instance to become active survives every scene load; later copies destroy themselves.
// The show sequences and networks behind it are not in this build yet: ShowSequence does nothing.

#include <string>

#include "platform/core/engine.h"

namespace lodestone {

class TruminSdk : public ls::Component {
public:
    // The registered mediator; if none is registered, the loaded scenes are searched and what is
    // found is registered and kept across scene loads. Null when no mediator exists.
    static TruminSdk* Instance();

    std::string bundleIdentifier;
    bool initialized = false;

    void onEnable() override;
    std::string_view typeName() const override { return "TruminSdk"; }

    void initialize();
    // Shows one ad through the numbered sequence.
    void ShowSequence(int sequence);

    // Test hook: forget the registered instance.
    static void resetRegistration() { _instance.reset(); }

private:
    static inline ls::Ref<TruminSdk> _instance;
};

}  // namespace lodestone
