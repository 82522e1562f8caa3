#include "platform/app/app.h"
#include "platform/app/command_line.h"
#include "scenes/game_options.h"

int main(int argc, char** argv) {
    // Before anything opens a file that could take the number of a closed standard stream.
    ls::guardStandardStreams();
    lodestone::GameOptions game;
    return ls::runApp(argc, argv, lodestone::appSetup(game));
}
