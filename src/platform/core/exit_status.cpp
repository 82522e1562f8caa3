/*
 * Setter and getter both look the holder up through Engine::get() on every call; the last status
 * set wins.
 */
#include "platform/core/exit_status.h"

#include "platform/core/engine.h"

namespace ls {

namespace {
struct ExitStatus final : EngineSystem {
    explicit ExitStatus(Engine&) {}
    int status = 0;
};
}  // namespace

void setExitStatus(int status) {
    Engine::get().system<ExitStatus>().status = status;
}

int exitStatus() {
    return Engine::get().system<ExitStatus>().status;
}

}  // namespace ls
