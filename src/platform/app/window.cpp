#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ls {

// Until the SDL window lands, a windowed run behaves as a headless one.
int runWindowed(Engine& engine, const AppOptions& options) {
    Log::platform().info("No window support in this build; running without one");
    runHeadless(engine, options);
    return 0;
}

}  // namespace ls
