/*
 * Settles the feed host once for the run, with an explicit option winning over the bundled feeds.
 * On the desktop the caller must hold the returned pointer while feeds are wanted, since releasing
 * the last copy destroys the server.
 */
#include "promo/bundled_feeds.h"

#include <string>

#include "platform/app/app_info.h"
#include "platform/app/browser.h"
#include "platform/core/log.h"
#ifndef __EMSCRIPTEN__
#include "platform/net/file_server.h"
#endif

namespace lodestone {

std::shared_ptr<void> startBundledFeeds(const ls::AppOptions& options) {
    if (!options.feedHost.empty()) {
        // "none" becomes an empty host, the same value a failed server start leaves below.
        ls::AppInfo::setFeedHost(options.feedHost == "none" ? std::string() : options.feedHost);
        return nullptr;
    }
#ifdef __EMSCRIPTEN__
    ls::AppInfo::setFeedHost(ls::pageFolder());
    return nullptr;
#else
    auto server = std::make_shared<ls::FileServer>(std::string(LODESTONE_SOURCE_DIR) + "/assets/feeds");
    if (server->running()) {
        ls::AppInfo::setFeedHost(server->address());
        return server;
    }
    // On the platform's channel, as the server's own failures are.
    ls::Log::platform().error("Could not start the bundled feed server; the promotion feeds are off");
    ls::AppInfo::setFeedHost({});
    return nullptr;
#endif
}

}  // namespace lodestone
