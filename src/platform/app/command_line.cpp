#include "platform/app/command_line.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "platform/services/service_hub.h"
#include "platform/ui/utf8.h"

namespace ls {

namespace {

bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseU64(const std::string& s, std::uint64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool parseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    try {
        std::size_t used = 0;
        double v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v) || v < 0) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p++;
        int more = 0;
        unsigned cp = 0, min = 0;
        if (c < 0x80) continue;
        if (c >= 0xc2 && c <= 0xdf)
            more = 1, cp = c & 0x1f, min = 0x80;
        else if (c >= 0xe0 && c <= 0xef)
            more = 2, cp = c & 0x0f, min = 0x800;
        else if (c >= 0xf0 && c <= 0xf4)
            more = 3, cp = c & 0x07, min = 0x10000;
        else
            return false;
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3f);
        }
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    }
    return true;
}

bool isHttpUrl(const std::string& s) {
    return (s.rfind("http://", 0) == 0 && s.size() > 7) || (s.rfind("https://", 0) == 0 && s.size() > 8);
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    AppOptions& o = r.options;
    using Setter = std::function<std::string(const std::string&)>;  // returns an error or ""
    const std::map<std::string, Setter> withValue = {
        {"--scene",
         [&](const std::string& v) -> std::string {
             long long n;
             if (!parseInt(v, 0, 1000, n)) return "--scene needs a build index (0 or more), got '" + v + "'";
             o.scene = static_cast<int>(n);
             return {};
         }},
        {"--mode",
         [&](const std::string& v) -> std::string {
             if (v != "timed" && v != "survival")
                 return "--mode must be 'timed' or 'survival', got '" + v + "'";
             o.mode = v;
             return {};
         }},
        {"--name",
         [&](const std::string& v) -> std::string {
             if (!isValidUtf8(v)) return "--name must be valid UTF-8 text";
             // The name field holds 16 characters; a longer name would be cut without a word.
             if (utf8::length(v) > 16) return "--name is longer than 16 characters: '" + v + "'";
             o.name = v;
             return {};
         }},
        {"--matches",
         [&](const std::string& v) -> std::string {
             long long n;
             if (!parseInt(v, 1, 1000000, n))
                 return "--matches needs a whole number of 1 or more, got '" + v + "'";
             o.matches = static_cast<int>(n);
             return {};
         }},
        {"--seed",
         [&](const std::string& v) -> std::string {
             std::uint64_t n;
             if (!parseU64(v, n)) return "--seed needs a non-negative whole number, got '" + v + "'";
             o.seed = n;
             return {};
         }},
        {"--seconds",
         [&](const std::string& v) -> std::string {
             double t;
             if (!parseSeconds(v, t)) return "--seconds needs a number of seconds, got '" + v + "'";
             o.seconds = t;
             return {};
         }},
        {"--at",
         [&](const std::string& v) -> std::string {
             double t;
             if (!parseSeconds(v, t)) return "--at needs a number of seconds, got '" + v + "'";
             o.screenshotAt = t;
             return {};
         }},
        {"--profile",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--profile needs a file path";
             o.profile = v;
             return {};
         }},
        {"--log",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--log needs a file path or '-'";
             o.log = v;
             return {};
         }},
        {"--report",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--report needs a file path or '-'";
             o.report = v;
             return {};
         }},
        {"--screenshot",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--screenshot needs a file path";
             o.screenshot = v;
             return {};
         }},
        {"--feed-host",
         [&](const std::string& v) -> std::string {
             if (v != "none" && !isHttpUrl(v))
                 return "--feed-host needs an http:// or https:// address or 'none', got '" + v + "'";
             o.feedHost = v;
             return {};
         }},
        {"--bundle-id",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--bundle-id needs an identifier";
             o.bundleId = v;
             return {};
         }},
        // The ad and event service stand-ins.
        {"--ads",
         [&](const std::string& v) -> std::string {
             std::string why;
             if (!services::parseFillSpec(v, o.adFill, &why)) return "--ads: " + why;
             return {};
         }},
        {"--ad-load-seconds",
         [&](const std::string& v) -> std::string {
             if (!parseSeconds(v, o.adLoadSeconds) || o.adLoadSeconds > 600)
                 return "--ad-load-seconds needs a number of seconds from 0 to 600, got '" + v + "'";
             return {};
         }},
        {"--ad-viewer",
         [&](const std::string& v) -> std::string {
             if (!services::parseAdViewer(v))
                 return "--ad-viewer must be 'watch', 'close' or 'leave', got '" + v + "'";
             o.adViewer = v;
             return {};
         }},
        {"--events",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--events needs a file path";
             o.events = v;
             return {};
         }},
    };
    const std::map<std::string, bool*> flags = {
        {"--headless", &o.headless}, {"--autoplay", &o.autoplay}, {"--help", &o.help}, {"-h", &o.help}};

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (auto f = flags.find(arg); f != flags.end()) {
            if (inlineValue) {
                r.error = arg + " takes no value";
                return r;
            }
            *f->second = true;
            continue;
        }
        auto s = withValue.find(arg);
        if (s == withValue.end()) {
            r.error = "unknown option '" + args[i] + "' (try --help)";
            return r;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            r.error = arg + " needs a value";
            return r;
        }
        if (std::string e = s->second(value); !e.empty()) {
            r.error = e;
            return r;
        }
    }
    if (o.screenshotAt && o.screenshot.empty()) r.error = "--at needs --screenshot PATH";
    if (o.headless && !o.screenshot.empty()) r.error = "--screenshot needs a window; drop --headless";
    return r;
}

ParseResult parseCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args);
}

std::string usageText() {
    return "usage: lodestone [options]\n"
           "  --headless              no window and no GL; everything else runs\n"
           "  --scene N               start at build index N (0 the menu, 1 the arena)\n"
           "  --mode timed|survival   store the mode choice before starting\n"
           "  --name NAME             store the display name (16 characters at most)\n"
           "  --autoplay              a bot plays from menu to match and back (on a fresh\n"
           "                          profile in memory unless --profile is given)\n"
           "  --matches N             with --autoplay: quit after N matches (default 1)\n"
           "  --seed N                seed the engine's random generator\n"
           "  --seconds T             quit after T seconds of running time\n"
           "  --profile PATH          preference store file\n"
           "  --log PATH              debug log file ('-' for standard error; default: in the\n"
           "                          data folder, the last five runs kept)\n"
           "  --report PATH           append one JSON line per finished match (- for standard output)\n"
           "  --screenshot PATH       in a window: save a PNG of the frame drawn at --at T\n"
           "  --at T                  when to take the screenshot\n"
           "  --feed-host URL|none    promotion feed server (scheme and host); default: the bundled feeds\n"
           "  --bundle-id ID          the app's bundle identifier\n"
           "  --ads SPEC              ad fill per network and format, e.g. a=fill,b=nofill,c.video=fill\n"
           "                          (networks a, b, c; formats banner, interstitial, rewarded, native,\n"
           "                          video, rewardedVideo; default: everything fills)\n"
           "  --ad-load-seconds S     how long an ad takes to load (default 1, real time)\n"
           "  --ad-viewer MODE        watch, close or leave: what the simulated viewer does with a\n"
           "                          full-screen ad headless or under --autoplay (default watch)\n"
           "  --events PATH           append one JSON line per call to an outside service\n";
}

}  // namespace ls
