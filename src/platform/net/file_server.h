#pragma once
// A small static file server on 127.0.0.1 (cpp-httplib, on a thread of its own): the game serves
// its bundled promotion feeds with it, and tests use it as a real server. It answers GET for files
// inside its folder only; a path that leaves the folder, hidden names and anything but plain
// files are refused.

#include <filesystem>
#include <memory>
#include <string>

namespace ls {

class FileServer {
public:
    // Serves `folder` on `port` (0: an ephemeral port). Check running() afterwards.
    explicit FileServer(std::filesystem::path folder, int port = 0);
    ~FileServer();  // stops the server and joins its thread
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    bool running() const;
    int port() const;
    // "http://127.0.0.1:<port>"
    std::string address() const;

    // The file under `folder` that a request path names, or empty if the path is refused.
    static std::filesystem::path resolve(const std::filesystem::path& folder, const std::string& requestPath);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ls
