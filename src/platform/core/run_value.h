#pragma once
// A value of the game's that belongs to a run (engine.h: run state): held by the current engine, so
// a new engine starts it at T{} and a test needs no reset of its own.

#include "platform/core/engine.h"

namespace ls {

template <class Tag, class T>
struct RunValue final : EngineSystem {
    explicit RunValue(Engine&) {}
    T value{};
};

// The current engine's value for `Tag`; needs an engine, as every facade does.
template <class Tag, class T>
T& runValue() {
    return Engine::get().system<RunValue<Tag, T>>().value;
}

}  // namespace ls
