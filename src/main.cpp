#include "platform/app/app.h"
#include "scenes/autoplay.h"
#include "scenes/game_options.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
    lodestone::GameOptions game;
    ls::AppSetup setup;
    setup.addOptions = [&game](ls::CommandLine& cl) { lodestone::addGameOptions(cl, game); };
    setup.registerScenes = lodestone::registerScenes;
    setup.applyProfileOptions = [&game](const ls::AppOptions&) { lodestone::applyProfileOptions(game); };
    setup.beforeFirstScene = [&game](ls::Engine& engine, const ls::AppOptions&) {
        lodestone::installMatchWatcher(engine, game);
    };
    return ls::runApp(argc, argv, setup);
}
