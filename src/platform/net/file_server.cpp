#include "platform/net/file_server.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace ls {

namespace fs = std::filesystem;

struct FileServer::Impl {
    fs::path root;
    httplib::Server server;
    std::thread thread;
    int port = -1;
};

namespace {
// The comparison is case-sensitive, so "a.PNG" is sent as application/octet-stream.
const char* contentType(const fs::path& p) {
    const std::string ext = p.extension().string();
    if (ext == ".xml") return "application/xml; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool plainSegment(const std::string& s) {
    // Refusing a leading dot covers "." and ".." as well as hidden names.
    if (s.empty() || s.front() == '.') return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}
}  // namespace

fs::path FileServer::resolve(const fs::path& folder, const std::string& requestPath) {
    if (requestPath.empty() || requestPath.front() != '/' || requestPath.size() > 512) return {};
    fs::path rel;
    // The leading slash is dropped because it would give an empty first segment, which
    // plainSegment refuses. "/a//b" is refused for the same reason, and "/" leaves rel empty.
    std::stringstream in(requestPath.substr(1));
    std::string seg;
    while (std::getline(in, seg, '/')) {
        if (!plainSegment(seg)) return {};
        rel /= seg;
    }
    if (rel.empty()) return {};
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec) return {};
    // canonical follows links and fails if the file does not exist, so the comparison below sees
    // real locations on both sides.
    const fs::path file = fs::canonical(base / rel, ec);
    if (ec || !fs::is_regular_file(file, ec)) return {};
    // A link inside the folder must not lead out of it.
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    // Whole path components are compared, so a folder "/srv/feed" does not match a file under
    // "/srv/feed2".
    if (b != base.end()) return {};
    return file;
}

FileServer::FileServer(fs::path folder, int port) : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(folder);
    Impl* impl = impl_.get();
    impl->server.Get(R"(/.*)", [impl](const httplib::Request& req, httplib::Response& res) {
        const fs::path file = resolve(impl->root, req.path);
        if (file.empty()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        std::ifstream f(file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        res.set_content(std::move(body), contentType(file));
    });
    // Each connection holds one of a few worker threads: one that sends nothing, or never reads,
    // must let go within a second or two, and one client cannot keep a worker for ever.
    impl->server.set_read_timeout(1, 0);
    impl->server.set_write_timeout(1, 0);
    impl->server.set_keep_alive_timeout(1);
    impl->server.set_keep_alive_max_count(5);
    // The library's default also sets SO_REUSEPORT, which lets a second server bind a port that is
    // in use and take half of its connections; a taken port must fail to bind instead.
    impl->server.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    impl->port = port == 0 ? impl->server.bind_to_any_port("127.0.0.1")
                           : (impl->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (impl->port > 0) {
        impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
        // stop() is ignored until the loop runs, so wait for it before anyone can ask.
        for (int i = 0; i < 5000 && !impl->server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FileServer::~FileServer() {
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool FileServer::running() const {
    return impl_->port > 0;
}
int FileServer::port() const {
    return impl_->port;
}
std::string FileServer::address() const {
    // Meaningful only while running() is true; after a failed bind the port in it is -1.
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

}  // namespace ls
