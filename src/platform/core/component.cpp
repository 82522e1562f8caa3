/*
 * Forwards a component's requests to its engine, which keeps the timed calls, routines and hook
 * lists. The component itself stores little more than flags, such as the sleep bit that
 * sleepUpdate sets and wakeUpdate clears. Most calls need the owning object to be set.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace ls {

Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    object_->engine().setComponentEnabled(*this, enabled);
}

void Component::sleepUpdate() {
    sleeping_ |= kUpdateBit;
}
void Component::wakeUpdate() {
    // Waking a component that isn't asleep does nothing, so it can be called freely.
    if (!(sleeping_ & kUpdateBit)) return;
    sleeping_ &= static_cast<std::uint8_t>(~kUpdateBit);
    object_->engine().unpark(*this);
}

std::string Component::objectName() const {
    // Unlike name(), this copes with a component not yet attached to an object and gives an empty
    // string.
    return object_ ? object_->name() : std::string();
}
const std::string& Component::name() const {
    return object_->name();
}
const std::string& Component::tag() const {
    return object_->tag();
}
bool Component::compareTag(std::string_view tag) const {
    return object_->compareTag(tag);
}

void Component::invoke(std::string name, float delay, std::function<void()> fn) {
    engine().scheduleCall(*this, std::move(name), std::move(fn), delay, 0, false);
}
void Component::invokeRepeating(std::string name, float delay, float period, std::function<void()> fn) {
    engine().scheduleCall(*this, std::move(name), std::move(fn), delay, period, true);
}
void Component::cancelInvoke() {
    // The true flag asks for all of this component's calls; the named overload passes false.
    engine().cancelCalls(*this, {}, true);
}
void Component::cancelInvoke(std::string_view name) {
    engine().cancelCalls(*this, name, false);
}
bool Component::isInvoking() const {
    return engine().hasCalls(*this, {}, true);
}
bool Component::isInvoking(std::string_view name) const {
    return engine().hasCalls(*this, name, false);
}

RoutineHandle Component::startCoroutine(Routine routine) {
    return engine().startRoutine(*this, std::move(routine));
}
void Component::stopCoroutine(RoutineHandle handle) {
    engine().stopRoutine(handle);
}
void Component::stopAllCoroutines() {
    engine().stopRoutinesOf(*this);
}

}  // namespace ls
