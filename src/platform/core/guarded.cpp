/*
 * Rethrows the captured exception, which must not be null, to read its message; anything not
 * derived from std::exception is logged with the fallback text.
 */
#include "platform/core/guarded.h"

#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace ls {

void reportUnhandled(const Object* context, std::string_view where, std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::game().error("Unhandled exception in " + std::string(where) + ": " + what, context);
}

}  // namespace ls
