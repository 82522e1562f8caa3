#pragma once
// Parsing a whole string as one number, with std::from_chars's rules (no leading spaces or '+', no
// hexadecimal, out of range refused; an unsigned type takes no '-'). Some standard libraries (the
// browser toolchain's) have only the integer overloads of from_chars; strtof stands in there.

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ls {

namespace detail {
inline bool parseWholeFloatStrtof(std::string_view text, float& out) {
    if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\v\f\rxX") != std::string_view::npos)
        return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
    out = v;
    return true;
}
}  // namespace detail

// True when all of `text` is one integer that `Int` holds; `out` is then set.
template <class Int>
bool parseWholeInt(std::string_view text, Int& out) {
    Int v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

// True when all of `text` is one number; `out` is then set.
inline bool parseWholeFloat(std::string_view text, float& out) {
#if defined(__cpp_lib_to_chars)
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
#else
    return detail::parseWholeFloatStrtof(text, out);
#endif
}

}  // namespace ls
