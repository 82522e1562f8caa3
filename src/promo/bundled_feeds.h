#pragma once
// Where the run's promotion feeds come from: the bundled ones (assets/feeds), served on a port of
// our own on the desktop and deployed beside the page in a browser, unless --feed-host names
// another server ("none": feeds off).

#include <memory>

#include "platform/app/command_line.h"

namespace lodestone {

// Sets the feed host for the run; returns what keeps the bundled feed server up (null if none).
std::shared_ptr<void> startBundledFeeds(const ls::AppOptions& options);

}  // namespace lodestone
