/*
 * Turns a web address query into command-line arguments and hands them to the ordinary parser, so
 * both routes share one set of options and error messages. The query is cut at each '&', then at
 * the first '=', and the pieces are decoded. Trial parses tell flags from options that need a
 * value, and the first error ends the work.
 */
#include "platform/app/page_query.h"

#include <algorithm>
#include <array>

namespace ls {

namespace {

// Gives 0 to 15 for a hex digit in either case, and -1 for any other character, which decode()
// takes as a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: '+' is a space, %XX a byte; a broken escape is kept as it stands.
std::string decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Runs a full parse whose options are thrown away; only whether it succeeded matters.
bool parses(const std::vector<std::string>& args, const OptionsHook& game) {
    return parseCommandLine(args, game).ok();
}

constexpr std::array<std::string_view, 6> kRefused = {"profile",    "log", "report",
                                                      "screenshot", "at",  "events"};

}  // namespace

QueryArguments queryToArguments(std::string_view query, const OptionsHook& game) {
    QueryArguments out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Doubled or trailing '&' characters leave empty pairs, which are skipped.
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string key = decode(pair.substr(0, eq));
        // Decoding comes after the split, so an escaped '&' or '=' in a value stays part of it.
        const std::string value = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
        if (key.empty() || key.front() == '-') {
            out.error = "the page's address has a malformed option '" + key + "'";
            return out;
        }
        if (std::find(kRefused.begin(), kRefused.end(), key) != kRefused.end() ||
            (key == "feed-host" && value != "none")) {
            out.error = "the page's address cannot set '" + key + "'";
            return out;
        }
        // A flag parses on its own; an option with a value does not.
        if (parses({"--" + key}, game)) {
            // An off value adds no argument, leaving the flag at its default.
            if (value.empty() || value == "1" || value == "true" || value == "yes") {
                out.args.push_back("--" + key);
            } else if (value != "0" && value != "false" && value != "no") {
                out.error = key + " is on or off (1 or 0), got '" + value + "'";
                return out;
            }
            continue;
        }
        // Joined with '=' into a single argument, so a value with spaces or a leading dash stays
        // with its option. Unknown keys also arrive here and are reported by the final parse.
        out.args.push_back("--" + key + "=" + value);
    }
    return out;
}

ParseResult parsePageQuery(std::string_view query, const OptionsHook& game) {
    QueryArguments q = queryToArguments(query, game);
    if (!q.error.empty()) {
        ParseResult r;
        r.error = q.error;
        return r;
    }
    // The page's console is its log and report; files there would only fill the browser's store.
    if (parses({"--report=-"}, game)) q.args.push_back("--report=-");
    q.args.push_back("--log=-");
    return parseCommandLine(q.args, game);
}

}  // namespace ls
