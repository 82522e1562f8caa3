/*
 * Hands the game's default options to the platform runner and returns its result.
 */
#include "platform/app/app.h"
#include "scenes/game_options.h"

int main(int argc, char** argv) {
    lodestone::GameOptions game;
    return ls::runApp(argc, argv, lodestone::appSetup(game));
}
