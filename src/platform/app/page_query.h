#pragma once
// The command line of a game running as a web page: its address query, "scene=1&autoplay=1&seed=7".
// Each key is an option without its dashes; a flag is on for "", "1", "true" or "yes" and off for
// "0", "false" or "no". The log and the match report go to the console. Options that name files or change
// where the game downloads from (a link could carry them) are refused.

#include <string>
#include <string_view>
#include <vector>

#include "platform/app/command_line.h"

namespace ls {

// The query as command-line arguments ("--scene=1", "--autoplay"), or an error line.
struct QueryArguments {
    std::vector<std::string> args;
    std::string error;
};
// `game` adds the game's options, as on the command line.
QueryArguments queryToArguments(std::string_view query, const OptionsHook& game = {});

// Parses the query into the options; the log goes to the console ("-"), and so does the report
// when the game has a --report option.
ParseResult parsePageQuery(std::string_view query, const OptionsHook& game = {});

}  // namespace ls
