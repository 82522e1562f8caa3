#pragma once
// A real HTTP server on 127.0.0.1 (cpp-httplib on its own thread) whose answers the test sets,
// an engine pointed at it, and helpers to build feeds and pictures and to run frames until the
// downloads have settled.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/app_info.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/net/download.h"
#include "platform/net/picture.h"

namespace ls::test {

struct Answer {
    Answer(int s = 200, std::string b = {}, std::string t = "application/xml", std::string loc = {},
           bool d = false)
        : status(s), body(std::move(b)), type(std::move(t)), location(std::move(loc)), drip(d) {}
    int status;
    std::string body;
    std::string type;
    std::string location;  // a redirect target
    bool drip;             // one byte a second, for ever
};

class TestServer {
public:
    TestServer() {
        server_.Get(R"(/.*)",
                    [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        // The port is known once bind returns, before the thread starts, so url() is right from
        // the start. Letting the system pick it keeps tests that run side by side apart.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestServer() {
        // Set first, so that a drip in progress ends soon; otherwise join() could be left waiting
        // on it.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return host() + path; }

    void set(const std::string& path, Answer a) {
        std::lock_guard lock(m_);
        answers_[path] = std::move(a);
    }
    void setXml(const std::string& path, std::string body) { set(path, {200, std::move(body)}); }
    void setPicture(const std::string& path, std::vector<std::uint8_t> bytes) {
        set(path, {200, std::string(bytes.begin(), bytes.end()), "image/png"});
    }
    int hits(const std::string& path) {
        std::lock_guard lock(m_);
        // A path never asked for is added with 0.
        return hits_[path];
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
            std::lock_guard lock(m_);
            // Counted before the lookup, so a request for a path with no answer, which gets 404,
            // counts too.
            ++hits_[req.path];
            auto it = answers_.find(req.path);
            if (it == answers_.end()) {
                res.status = 404;
                return;
            }
            // Copied so that the lock is released before the response is built and set() can
            // replace the answer meanwhile.
            a = it->second;
        }
        res.status = a.status;
        if (!a.location.empty()) res.set_header("Location", a.location);
        if (a.drip) {
            res.set_chunked_content_provider("application/xml", [this](std::size_t, httplib::DataSink& sink) {
                // Ten naps of 100 ms make up the second between bytes, with the flag looked at
                // between naps. The body never reports its end, so the client has to give up
                // first.
                for (int i = 0; i < 10 && !stopping_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return !stopping_ && sink.write("<", 1);
            });
            return;
        }
        res.set_content(a.body, a.type.c_str());
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
    std::atomic<bool> stopping_{false};
};

// A bare TCP server on 127.0.0.1 for answers no HTTP library would give: each connection gets
// `reply` as raw bytes, then more from push(), and stays open until the server goes. With
// `accept` false it never accepts, and its queue of one fills (later connects hang).
class RawServer {
public:
    explicit RawServer(std::string reply, bool accept = true) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, accept ? 8 : 0);
        if (!accept) {
            // Fill the queue so that the next connect is never answered.
            for (int i = 0; i < 3; ++i) {
                int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
                fillers_.push_back(c);
            }
            return;
        }
        thread_ = std::thread([this] {
            while (!stopping_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                char buf[4096];
                ::recv(c, buf, sizeof buf, 0);  // the request; its content does not matter
                std::lock_guard lock(m_);
                clients_.push_back(c);
                ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            }
        });
    }
    ~RawServer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        for (int c : clients_) ::close(c);
        for (int c : fillers_) ::close(c);
        ::close(fd_);
    }
    std::string url(const std::string& path = "/x") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Sends more bytes to every connection so far.
    void push(const std::string& bytes) {
        std::lock_guard lock(m_);
        for (int c : clients_) ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    int connections() {
        std::lock_guard lock(m_);
        return static_cast<int>(clients_.size());
    }

private:
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::vector<int> clients_, fillers_;
    std::atomic<bool> stopping_{false};
};

// A PNG of w x h pixels of one colour.
inline std::vector<std::uint8_t> pngBytes(int w, int h, ls::Color c = ls::Color(0.2f, 0.6f, 0.9f)) {
    ls::Texture t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.setPixel(x, y, c);
    // The picture goes through a file because savePng() takes a path; the process id keeps test
    // processes that run at once from sharing it.
    const std::string path = testing::TempDir() + "/lodestone_test_" + std::to_string(getpid()) + "_" +
                             std::to_string(w) + "x" + std::to_string(h) + ".png";
    EXPECT_TRUE(ls::savePng(t, path));
    std::vector<std::uint8_t> bytes;
    {
        // Closed by the end of the block, before the file is removed.
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    return bytes;
}

// The feed paths and a small feed builder.
inline constexpr const char* kInterstitialPath = "/truminstudioads/qz_android_interstitial.xml";
inline constexpr const char* kIconPath = "/truminstudioads/qz_android_icon2.xml";
inline constexpr const char* kAdsPath = "/truminstudioads/qz_ios_ads_settings.xml";
inline constexpr const char* kSelfLink = "https://store.example/details?id=io.lodestone.arena";

// A promotion entry whose picture is /pics/<id>.png; its title is "Game <id>".
inline std::string game(const std::string& id, const std::string& link = {}) {
    return "<game id=\"" + id + "\"><Link>" + (link.empty() ? "https://store.example/game" + id : link) +
           "</Link><promoText>Game " + id + "</promoText><thumbURL>/pics/" + id + ".png</thumbURL></game>";
}
inline std::string feed(const std::string& games, const std::string& count = "<count id=\"3\"/>") {
    return "<?xml version=\"1.0\"?><games>" + count + games + "</games>";
}

// Feeds that are not well-formed, each otherwise promoting game 1 and switching ads off for this
// app: a reader that accepted one would pick, fetch /pics/1.png or change the ads flag.
struct HostileBody {
    const char* kind;
    std::string body;
};
inline std::vector<HostileBody> notWellFormedFeeds() {
    const std::string entry =
        "<game id=\"1\"><Link>https://store.example/game1</Link><promoText>Game 1</promoText>"
        "<thumbURL>/pics/1.png</thumbURL><bundleId>io.lodestone.arena</bundleId><adsEnabled>false"
        "</adsEnabled></game>";
    const std::string count = "<count id=\"1\"/>";
    auto inside = [&](const std::string& extra) { return "<games>" + count + entry + extra + "</games>"; };
    return {
        {"attribute given twice", "<games><count id=\"1\" id=\"1\"/>" + entry + "</games>"},
        {"two root elements", inside("") + "<games/>"},
        {"bare ampersand", inside("<x>fish & chips</x>")},
        {"undeclared entity", inside("<x>&nbsp;</x>")},
        {"< in an attribute value", inside("<x a=\"1 < 2\"/>")},
        {"text after the root element", inside("") + "trailing"},
        {"control character U+0001", inside("<x>\x01</x>")},
        {"character reference to U+0001", inside("<x>&#1;</x>")},
        {"unclosed element", "<games>" + count + entry},
    };
}

struct FeedFixture : testing::Test {
    // Declared before the engine so it is destroyed after it, with the server still up while the
    // engine shuts down.
    TestServer server;
    ls::Engine engine;
    ls::LogCapture log;

    void SetUp() override {
        ls::AppInfo::setFeedHost(server.host());
        // Game k's picture is (10 + k) pixels wide, so a test can tell which one is shown.
        for (int k = 1; k <= 6; ++k)
            server.setPicture("/pics/" + std::to_string(k) + ".png", pngBytes(10 + k, 4));
        engine.system<ls::HttpClient>().limits.totalTimeoutMs = 4000;
    }
    // Runs frames (with real time passing, which the transfers need) until nothing is in flight.
    void settle(double maxSeconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        int quiet = 0;
        while (quiet < 3 && std::chrono::steady_clock::now() < until) {
            engine.advanceFrame();
            quiet = engine.system<ls::HttpClient>().inFlight() == 0 ? quiet + 1 : 0;
            if (quiet == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(engine.system<ls::HttpClient>().inFlight(), 0u) << "downloads still in flight";
    }
    // Log lines containing `text`.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& l : log.lines()) n += l.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace ls::test
