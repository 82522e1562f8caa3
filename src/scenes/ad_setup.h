#pragma once
// The build's ad settings: the show sequences, and the mediator with its network B adapters as
// children (so they survive with it) and StayAwake. The menu holds this mediator; the test bench
// holds one too, so it works when started directly. Every id is a placeholder test value; the
// real ones belong to the store builds' settings.

#include <string>
#include <vector>

#include <cstdio>
#include <optional>

#include "ads/trumin_sdk.h"
#include "platform/core/engine.h"
#include "promo/json_generator.h"
#include "scenes/game_options.h"

namespace lodestone {

// The build's show sequences (sequence 0: the restart after a match).
std::vector<AdSequence> buildAdSequences();
// The bundle ids the ad sequence export lists: this app's and the maker's other apps'.
std::vector<std::string> buildBundleIds();

// What the test bench's JsonGenerator holds: the build's sequences and bundle ids.
AllGamesData buildAdExportData();
// What printAdExport gives when its text could not be written (after one line on standard error
// saying why).
inline constexpr int kExportNotWritten = 3;

// --export-ads: prints the JSON text of `data` and a newline on `out` and returns 0; with data
// missing, returns 1 after the generator's error line (nothing on `out`); kExportNotWritten when
// `out` refuses the text.
int printAdExport(const AllGamesData& data, std::FILE* out);

// --export-ads as the command run instead of the game: 0 once printed on standard output, else 1
// after one line on standard error; none without the option.
std::optional<int> exportAdsCommand(const GameOptions& options);

// Lays out the mediator with the build's settings (banner off) and a StayAwake object.
TruminSdk* buildAdMediator(ls::Engine& e);

}  // namespace lodestone
