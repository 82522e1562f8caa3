/*
 * Turns the arguments of a run into filled option fields or a one-line reason for refusal, using
 * CLI11 underneath. parseCommandLine declares the platform's options, lets the game's hook add its
 * own, reads the arguments and then runs the checks between options. Setters write straight into
 * their targets while CLI11 parses, so those targets must outlive the parse and the checks. Before
 * CLI11 sees the arguments they are scanned for slips it would accept, using tables filled as
 * options are declared. Separate helpers test text for UTF-8 and keep descriptors 0 to 2 occupied,
 * which has to happen before the run opens files.
 */
#include "platform/app/command_line.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/services/service_settings.h"
#include "platform/store/preference_store.h"

namespace ls {

namespace {

constexpr const char* kPlatformGroup = "Platform options";
constexpr const char* kGameGroup = "Game options";

// A setter's or check's reason, carried out of CLI11's parse unchanged.
struct BadArgument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The option a CLI11 message starts with ("--scene: 1 required TEXT missing"; a flag's name comes
// without its dashes).
std::string leadingName(const std::string& message) {
    // The name ends at the first colon or space: "--scene: 1 required" gives "--scene", while a
    // flag reported as "help ..." gives "help" and gets its dashes back.
    std::string name = message.substr(0, message.find_first_of(": "));
    return name.rfind('-', 0) == 0 ? name : "--" + name;
}

// The whole text must be digits: from_chars takes no sign or space for an unsigned type and
// reports overflow through ec. On "7x" it still stores 7 in `out` before this returns false, so
// callers pass a local and copy it on success.
bool parseU64(const std::string& s, std::uint64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool isHttpUrl(const std::string& s) {
    return (s.rfind("http://", 0) == 0 && s.size() > 7) || (s.rfind("https://", 0) == 0 && s.size() > 8);
}

// The setters and the check capture `o` by reference, so it must stay alive and in place for as
// long as `cl` may parse or run checks.
void addPlatformOptions(CommandLine& cl, AppOptions& o) {
    cl.group(kPlatformGroup);
    cl.flag("--headless", o.headless, "no window and no GL; everything else runs");
    cl.option("--scene", "N", "start at build index N (0, the first scene, by default)",
              [&o](const std::string& v) {
                  long long n;
                  // The upper bound keeps the cast to int below lossless.
                  if (!parseWholeNumber(v, 0, 1000, n))
                      return "--scene needs a build index (0 or more), got '" + v + "'";
                  o.scene = static_cast<int>(n);
                  return std::string();
              });
    cl.option("--seed", "N", "seed the engine's random generator", [&o](const std::string& v) {
        std::uint64_t n;
        if (!parseU64(v, n)) return "--seed needs a non-negative whole number, got '" + v + "'";
        o.seed = n;
        return std::string();
    });
    cl.option("--seconds", "T", "quit after T seconds of running time", [&o](const std::string& v) {
        double t;
        // Read into a local first, so the optional stays empty when the text is refused.
        if (!parseSeconds(v, t)) return "--seconds needs a number of seconds, got '" + v + "'";
        o.seconds = t;
        return std::string();
    });
    cl.option("--profile", "PATH", "preference store file", [&o](const std::string& v) {
        // An empty value can get here from "--profile=", which parse() passes on as an empty
        // string.
        if (v.empty()) return std::string("--profile needs a file path");
        // A file the player named that is plainly something else is refused, not moved aside.
        if (PreferenceStore::isPlainlyNotADatabase(v))
            return "--profile names a file that is not a SQLite database: '" + v + "'";
        o.profile = v;
        return std::string();
    });
    cl.option("--log", "PATH", "debug log ('-': standard error; default: the data folder, five runs kept)",
              [&o](const std::string& v) {
                  if (v.empty()) return std::string("--log needs a file path or '-'");
                  o.log = v;
                  return std::string();
              });
    cl.option("--screenshot", "PATH", "in a window: save a PNG of the frame drawn at --at T",
              [&o](const std::string& v) {
                  if (v.empty()) return std::string("--screenshot needs a file path");
                  o.screenshot = v;
                  return std::string();
              });
    cl.option("--at", "T", "when to take the screenshot", [&o](const std::string& v) {
        double t;
        if (!parseSeconds(v, t)) return "--at needs a number of seconds, got '" + v + "'";
        o.screenshotAt = t;
        return std::string();
    });
    cl.option("--window", "WxH", "the window's size (default 1280x720, scaled down to fit the display)",
              [&o](const std::string& v) {
                  const auto x = v.find('x');
                  long long w = 0, h = 0;
                  // Splits at the first 'x': "1280x720" gives "1280" and "720". In "1x2x3" the
                  // second half is "2x3", which is no whole number, so it fails. Both sides must
                  // be within 64 to 16384.
                  if (x == std::string::npos || !parseWholeNumber(v.substr(0, x), 64, 16384, w) ||
                      !parseWholeNumber(v.substr(x + 1), 64, 16384, h))
                      return "--window needs a size such as 1280x720, got '" + v + "'";
                  o.windowWidth = static_cast<int>(w);
                  o.windowHeight = static_cast<int>(h);
                  return std::string();
              });
    cl.option("--feed-host", "URL|none",
              "promotion feed server (scheme and host); default: the bundled feeds",
              [&o](const std::string& v) {
                  if (v != "none" && !isHttpUrl(v))
                      return "--feed-host needs an http:// or https:// address or 'none', got '" + v + "'";
                  o.feedHost = v;
                  return std::string();
              });
    cl.option("--bundle-id", "ID", "the app's bundle identifier", [&o](const std::string& v) {
        if (v.empty()) return std::string("--bundle-id needs an identifier");
        o.bundleId = v;
        return std::string();
    });
    cl.option("--ads", "FILL", "ad fill per network or format, e.g. a=fill,b=nofill (default: all fill)",
              [&o](const std::string& v) {
                  if (v.empty()) return std::string("--ads needs a fill setting such as a=fill,b=nofill");
                  std::string why;
                  if (!services::parseFillSetting(v, o.adFill, &why)) return "--ads: " + why;
                  return std::string();
              });
    cl.option("--ad-load-seconds", "S", "how long an ad takes to load (default 1, real time)",
              [&o](const std::string& v) {
                  // parseSeconds leaves the default in place when the text is unreadable, but a
                  // number above 600 is stored before it is refused. The fields are therefore
                  // meaningful only when the parse reports no error.
                  if (!parseSeconds(v, o.adLoadSeconds) || o.adLoadSeconds > 600)
                      return "--ad-load-seconds needs a number of seconds from 0 to 600, got '" + v + "'";
                  return std::string();
              });
    cl.option("--ad-viewer", "MODE", "watch, close or leave: the simulated viewer's way with full-screen ads",
              [&o](const std::string& v) {
                  // The parsed result is used here just to accept or refuse the word; the option
                  // keeps the text itself.
                  if (!services::parseAdViewer(v))
                      return "--ad-viewer must be 'watch', 'close' or 'leave', got '" + v + "'";
                  o.adViewer = v;
                  return std::string();
              });
    cl.option("--events", "PATH", "append one JSON line per call to an outside service",
              [&o](const std::string& v) {
                  if (v.empty()) return std::string("--events needs a file path");
                  o.events = v;
                  return std::string();
              });
    cl.flag("-h,--help", o.help, "print this help and exit");
    // These rules span two options, and --at may come before --screenshot on the command line, so
    // they wait until everything has been read.
    cl.check([&o]() -> std::string {
        if (o.screenshotAt && o.screenshot.empty()) return "--at needs --screenshot PATH";
        if (o.headless && !o.screenshot.empty()) return "--screenshot needs a window; drop --headless";
        return {};
    });
}

}  // namespace

// Decodes one character per pass: the lead byte gives the number of continuation bytes and the
// smallest code point that length may carry. For example, c3 a9 starts with cp = 3, then becomes 3
// * 64 + 0x29 = 0xe9, which is at least 0x80 and passes. Empty text is valid.
bool isValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p++;
        int more = 0;
        unsigned cp = 0, min = 0;
        if (c < 0x80) continue;
        // Lead bytes c0 and c1 are left out because they could only spell code points below 0x80,
        // which fit in one byte.
        if (c >= 0xc2 && c <= 0xdf)
            more = 1, cp = c & 0x1f, min = 0x80;
        else if (c >= 0xe0 && c <= 0xef)
            more = 2, cp = c & 0x0f, min = 0x800;
        else if (c >= 0xf0 && c <= 0xf4)
            more = 3, cp = c & 0x07, min = 0x10000;
        else
            return false;
        // Must come before the loop below, which reads `more` bytes without looking at `end`; a
        // character cut off at the end of the text fails here.
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3f);
        }
        // Refuses longer spellings than needed: e0 80 80 decodes to 0, below the 0x800 that three
        // bytes must reach.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    }
    return true;
}

// Empty text, trailing characters and numbers too large for long long fail as well as those
// outside lo to hi, both of which are allowed values. `out` is untouched on failure.
bool parseWholeNumber(const std::string& s, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseSeconds(const std::string& s, double& out) {
    // Plain decimals only: strtod alone would take "0x10", "+5", " 5", "1e3" and "inf".
    std::size_t digits = 0, points = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    // Refuses "", "." and "1.2.3", while "5." and ".5" pass.
    if (digits == 0 || points > 1) return false;
    const double v = std::strtod(s.c_str(), nullptr);
    // A long enough run of digits overflows to infinity in strtod, so passing the character test
    // is not sufficient.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

namespace {
int gClosedAtStart = 0;  // bit n: descriptor n was closed when the process started
}

// Goes upwards from 0, so by the time a descriptor is examined the lower ones have been dealt
// with. The closed state is recorded before the number is taken, since it cannot be seen
// afterwards.
void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        gClosedAtStart |= 1 << fd;
        // Take the number, so the next file opened (the log, a report) cannot become "standard
        // output" and receive whatever is printed there.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open gives the lowest free number, which is normally fd itself, and then it must stay
        // open. The copy and close are for the case where it landed elsewhere.
        if (null != -1 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// Descriptor 1 is recorded as 1 << 1, hence the mask 2.
bool standardOutputClosed() {
    return (gClosedAtStart & 2) != 0;
}

// ---------------------------------------------------------------- CommandLine

CommandLine::CommandLine() : app_(std::make_unique<CLI::App>("", "lodestone")) {
    app_->set_help_flag();  // --help is an ordinary flag: the caller prints the usage and exits 0
    app_->allow_extras();   // unknown arguments are reported as the first of them, below
    app_->get_formatter()->column_width(26);
    app_->get_formatter()->label("OPTIONS", "options");
}

// Defined here because the header only forward-declares CLI::App, and unique_ptr needs the
// complete type to delete it.
CommandLine::~CommandLine() = default;

void CommandLine::group(std::string title) {
    group_ = std::move(title);
}

// Fills the tables that firstMisuse looks options up in, so an option added to CLI11 without this
// call would escape its checks.
void CommandLine::declare(const std::string& names, bool takesValue) {
    // "-h,--help": every spelling maps to the last, the long one.
    std::vector<std::string> spellings;
    // The last name has no comma, so `comma` becomes the text's size and `start` then passes it,
    // ending the loop. For "-h,--help" the pieces start at 0 and 3, and the next start is 10, past
    // the size 9.
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        spellings.push_back(names.substr(start, comma - start));
        start = comma + 1;
    }
    for (const std::string& s : spellings) names_[s] = spellings.back();
    if (takesValue) valued_.insert(spellings.back());
}

// Walks the arguments as CLI11 would, stepping over values, and stops at the first repeated option
// or missing value. Unknown arguments are passed over, so the caller must still let CLI11 judge
// what comes before the returned index.
std::size_t CommandLine::firstMisuse(const std::vector<std::string>& args, std::string& why) const {
    // Ignores anything from '=' on, so "--seed=5" standing where a value belongs still counts as
    // an option.
    auto declared = [&](const std::string& text) {
        return names_.count(text.substr(0, text.find('='))) != 0;
    };
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;  // what follows is no option; CLI11 reports it
        const std::string name = arg.substr(0, arg.find('='));
        const auto known = names_.find(name);
        if (known == names_.end()) continue;  // unknown, or a stray value: CLI11 reports it
        // Long names are compared, so "-h --help" counts as the same option given twice.
        if (!given.insert(known->second).second) {
            why = name + " is given twice";
            return i;
        }
        if (!valued_.count(known->second)) continue;
        // A name shorter than the argument means there was an '=', so the value is in this same
        // argument.
        if (name.size() < arg.size()) {
            // "--report=--autoplay" is as surely a slip as the form below.
            if (!declared(arg.substr(name.size() + 1))) continue;
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--") && !declared(args[i + 1])) {
            // Steps over the value so that it is not looked up as an argument of its own. A single
            // dash is allowed here, which lets "--log -" through, but "--log -h" is not, as -h is
            // declared.
            ++i;
            continue;
        }
        // Taking the next option as this one's value would quietly drop it.
        why = name + " needs a value";
        return i;
    }
    return args.size();
}

// Without disable_flag_override CLI11 would accept "--headless=false"; with it that form raises
// the mismatch that parse() words as "takes no value".
void CommandLine::flag(const std::string& name, bool& target, const std::string& help) {
    declare(name, false);
    app_->add_flag(name, target, help)->group(group_)->disable_flag_override();
}

void CommandLine::option(const std::string& name, const std::string& placeholder, const std::string& help,
                         Setter set) {
    declare(name, true);
    app_->add_option_function<std::string>(
            name,
            [set = std::move(set)](const std::string& value) {
                // CLI11's callback has no way to return a reason, so it is thrown as BadArgument,
                // which parse() catches apart from the library's own errors.
                if (std::string e = set(value); !e.empty()) throw BadArgument(e);
            },
            help)
        ->group(group_)
        ->type_name(placeholder)
        ->trigger_on_parse();  // read in argument order, so the first bad one is the one reported
}

// A name that was not declared is ignored.
void CommandLine::describe(const std::string& name, const std::string& help) {
    if (CLI::Option* o = app_->get_option_no_throw(name)) o->description(help);
}

void CommandLine::check(Check check) {
    checks_.push_back(std::move(check));
}

std::string CommandLine::parse(const std::vector<std::string>& all) {
    // Misuse CLI11 lets through (a value that is the next option, an option given twice) is found
    // first; the arguments before it are still read, so the first bad argument is the one reported.
    std::string misuse;
    // For "--scene 1 --scene 2" the misuse is at index 2, so only "--scene 1" is handed on and the
    // reason is held back until those two have been read.
    const std::vector<std::string> args(all.begin(),
                                        all.begin() + static_cast<std::ptrdiff_t>(firstMisuse(all, misuse)));
    // CLI11 takes its arguments last first. It reads "--opt=" as no value at all; passed on as an
    // empty value it reaches the option, which says what it needs.
    std::vector<std::string> reversed;
    reversed.reserve(args.size() + 1);
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        // "--log=" is pushed as "" and then "--log"; since CLI11 takes from the back, it sees the
        // name first and the empty value next.
        if (it->size() > 3 && it->rfind("--", 0) == 0 && it->back() == '=') {
            reversed.emplace_back();
            reversed.push_back(it->substr(0, it->size() - 1));
        } else {
            reversed.push_back(*it);
        }
    }
    try {
        app_->parse(reversed);
    } catch (const BadArgument& e) {
        return oneLine(e.what());
    } catch (const CLI::ArgumentMismatch& e) {
        // This handler must stand before the one for ParseError, its base class, which would
        // otherwise take these errors and show CLI11's own wording.
        const std::string name = leadingName(e.what());
        // The same exception type covers a flag given a value and an option lacking one. They are
        // told apart by CLI11's message text, so a change of its wording would turn the first
        // reply into the second.
        if (std::string(e.what()).find("flag override") != std::string::npos)
            return oneLine(name + " takes no value");
        return oneLine(name + " needs a value");
    } catch (const CLI::ParseError& e) {
        return oneLine(e.what());
    }
    // Unknown arguments do not stop CLI11, so they are reported only after the declared options
    // before the misuse have been read without error.
    if (auto extra = app_->remaining(); !extra.empty())
        return oneLine("unknown option '" + extra.front() + "' (try --help)");
    // Empty when the scan found nothing, which makes this the success result too.
    return oneLine(misuse);
}

// Stops at the first check that gives a reason, in the order they were added. An exception thrown
// by a check becomes its reason instead of leaving this method.
std::string CommandLine::runChecks() const {
    try {
        for (auto& c : checks_)
            if (std::string e = c(); !e.empty()) return oneLine(e);
    } catch (const std::exception& e) {
        return oneLine(e.what());
    }
    return {};
}

std::string CommandLine::usage() const {
    return app_->help();
}

// ---------------------------------------------------------------- the run's options

ParseResult parseCommandLine(const std::vector<std::string>& args, const OptionsHook& game) {
    ParseResult r;
    CommandLine cl;
    // Binds the setters to r.options; `r` is declared before `cl`, so it outlives them.
    addPlatformOptions(cl, r.options);
    if (game) {
        // Set before the hook runs, so the game's options are listed under their own title unless
        // the hook changes it.
        cl.group(kGameGroup);
        game(cl);
    }
    // On an error the options read before the bad argument keep their new values, so the caller
    // should look at `error` first.
    r.error = cl.parse(args);
    // --help is answered whatever else the command line holds.
    if (r.error.empty() && !r.options.help) r.error = cl.runChecks();
    return r;
}

ParseResult parseCommandLine(int argc, char** argv, const OptionsHook& game) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args, game);
}

std::string usageText(const OptionsHook& game) {
    // Nothing is parsed here, but declaring options needs targets to bind to. The game's hook is
    // called as well, so it must cope with being run without a parse following it.
    AppOptions unused;
    CommandLine cl;
    addPlatformOptions(cl, unused);
    if (game) {
        cl.group(kGameGroup);
        game(cl);
    }
    return cl.usage();
}

}  // namespace ls
