// Opening addresses: only plain http and https, handed to xdg-open without a shell, and the opener
// never leaves a finished child behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/app/app_info.h"
#include "platform/core/engine.h"

namespace {

namespace fs = std::filesystem;

// Children of this process that have exited and not been reaped.
int zombieChildren() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state, ppid;
        if (!(stat >> pid >> comm >> state >> ppid)) continue;
        if (ppid == self && state == "Z") ++count;
    }
    return count;
}

TEST(AppInfoOpen, AFinishedOpenerIsReapedAndOddAddressesAreRefused) {
    const fs::path bin = fs::path(testing::TempDir()) / ("open_bin_" + std::to_string(::getpid()));
    fs::create_directories(bin);
    const fs::path marker = bin / "opened";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << marker.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    ls::Engine engine;  // the app info's
    ls::AppInfo::setOpeningEnabled(true);
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a.example/x y", ""})
        EXPECT_FALSE(ls::AppInfo::openUrl(bad)) << bad;
    ASSERT_TRUE(ls::AppInfo::openUrl("https://example.com/store?id=1;touch${IFS}x&y=$(id)"));

    // The opener runs on its own; give it a few seconds to finish and be reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!fs::exists(marker) || zombieChildren() > 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(zombieChildren(), 0);
    std::ifstream opened(marker);
    std::string line;
    std::getline(opened, line);
    EXPECT_EQ(line, "https://example.com/store?id=1;touch${IFS}x&y=$(id)");  // one argument, no shell

    ::setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(bin);
}

}  // namespace
