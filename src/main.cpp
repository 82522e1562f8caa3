#include "platform/app/app.h"
#include "scenes/ad_setup.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
    ls::AppSetup setup;
    setup.registerScenes = lodestone::registerScenes;
    setup.applyProfileOptions = lodestone::applyProfileOptions;
    setup.beforeFirstScene = lodestone::installMatchWatcher;
    setup.runInstead = lodestone::exportAdsCommand;
    return ls::runApp(argc, argv, setup);
}
