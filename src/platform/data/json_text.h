#pragma once
// JSON as the game writes it to its files: one compact line, with text that is not valid UTF-8
// replaced rather than thrown on.

#include <string>

namespace ls {

template <class Json>
std::string compactJson(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ls
