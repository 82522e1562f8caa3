/*
 * Builds one engine's hub from a copy of the run's settings and advances ads and callbacks
 * together.
 */
#include "platform/services/service_hub.h"

namespace ls::services {

// Members initialise in declaration order, so settings_ is ready for the journal and presenter.
ServiceHub::ServiceHub(Engine& engine)
    : settings_(serviceSettings()),
      journal_(engine, settings_.eventsPath),
      callbacks_([&engine] { return engine.realtimeSinceStartup(); }),
      presenter_(engine, settings_) {}

ServiceHub& ServiceHub::get() {
    return Engine::get().system<ServiceHub>();
}

void ServiceHub::processEvents() {
    presenter_.update();
    callbacks_.deliverDue();
    presenter_.holdInput();
}

}  // namespace ls::services
