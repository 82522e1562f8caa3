#pragma once
// The one error policy of the engine: an exception escaping a hook, a routine, a timed call, a
// tween callback or a listener is written to the debug log as an error and ends only that call.

#include <exception>
#include <string_view>

namespace ls {

class Object;

// Writes "Unhandled exception in <where>: <what>" as an error, with `context` (may be null).
void reportUnhandled(const Object* context, std::string_view where, std::exception_ptr error);

// Runs `fn`; an escaping exception is reported as above. Returns false when one escaped.
// `where` is anything a string_view is made from, and only made on the error path: hooks pass
// a C string every call, and measuring it each time would show in the frame.
template <class W, class F>
bool guarded(const Object* context, const W& where, F&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        reportUnhandled(context, std::string_view(where), std::current_exception());
        return false;
    }
}

}  // namespace ls
