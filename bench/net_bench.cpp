// Downloads in the frame loop: the cost of one poll with none and with ten transfers in flight
// (against a local server that keeps every answer pending), and reading a 100-game feed.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/data/xml.h"
#include "platform/net/download.h"
#include "platform/net/picture.h"
#include "promo/feed_reader.h"

namespace {

// Answers nothing until it is stopped, so every transfer stays in flight.
class StallingServer {
public:
    // The port is bound before the thread starts, so url() has its number at once. The constructor
    // returns only when the server is running, so the first request finds it listening.
    StallingServer() {
        // Each handler holds a server worker thread, looking at the flag every 5 ms. Requests
        // beyond the number of workers wait in the server's queue, which leaves them just as
        // unanswered.
        server_.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content("", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StallingServer() {
        // The flag has to be set first: the listening thread ends only after its handlers return,
        // so without it the join would wait forever.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed.xml"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Atomic because the destructor's thread writes it while the handlers read it on theirs.
    std::atomic<bool> stopping_{false};
};

void BM_PollDownloads(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    // Declared before the engine, so it is destroyed after it and the client never outlives its
    // server.
    StallingServer server;
    ls::Engine engine;
    auto& http = engine.system<ls::HttpClient>();
    // Ten minutes, so that the total time limit does not end the stalled transfers while they are
    // being measured.
    http.limits.totalTimeoutMs = 600000;
    std::vector<std::shared_ptr<ls::Download>> downloads;
    for (int i = 0; i < inFlight; ++i) downloads.push_back(http.get(server.url(), ls::Download::Kind::Text));
    // Let the connections open and the requests go out before measuring.
    for (int i = 0; i < 200; ++i) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state) http.poll();
    // Had a transfer ended, the loop would have timed fewer than the asked number, so the result
    // is dropped. With an argument of 0 this checks that nothing is in flight.
    if (http.inFlight() != static_cast<std::size_t>(inFlight)) state.SkipWithError("a transfer ended early");
    downloads.clear();
}
// The run with 0 is the base cost of a poll; the difference from the run with 10, divided by ten,
// is the cost of one waiting transfer.
BENCHMARK(BM_PollDownloads)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

std::string hundredGames() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<games>\n  <count id=\"100\" />\n";
    for (int i = 1; i <= 100; ++i) {
        const std::string id = std::to_string(i);
        xml += "  <game id=\"" + id +
               "\">\n    <Link>https://play.google.com/store/apps/details?id=io.example.game" + id +
               "</Link>\n    <promoText>Game number " + id +
               ": a promotion line of ordinary length</promoText>\n    <thumbURL>/truminstudioads/game" + id +
               "_promo.png</thumbURL>\n  </game>\n";
    }
    return xml + "</games>\n";
}

// Load, both selections, the count step and one rotating pick, as a fetch does.
void BM_ReadHundredGameFeed(benchmark::State& state) {
    // Built once outside the loop, so putting the text together is not timed.
    const std::string xml = hundredGames();
    double pickGame = 99;
    for (auto _ : state) {
        const ls::XmlDocument doc = ls::XmlDocument::LoadXml(xml);
        int countAds = 3;
        // Comes before the pick is set up, because the pick is given countAds.
        lodestone::feed::readCount(doc.SelectNodes("games/count"), countAds);
        std::string link, promoText, thumbURL;
        bool linkRead = false;
        int thumbs = 0;
        // Filled by position, so a change to the order of RotatingPick's members has to be matched
        // here.
        lodestone::feed::RotatingPick pick{pickGame, countAds, link, linkRead, promoText,        thumbURL,
                                           nullptr,  "",       {},   {},       [&] { ++thumbs; }};
        pick.onOtherGame = [] {};
        pick.run(doc.SelectNodes("games/game"));
        benchmark::DoNotOptimize(thumbs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ReadHundredGameFeed)->Unit(benchmark::kMicrosecond);

// A busy picture (so the compressor cannot shrink it away) as PNG bytes.
std::vector<std::uint8_t> busyPng(int w, int h) {
    ls::Texture t(w, h);
    // Red and green are kept within 0 to 1 by the remainder: at x = 10, y = 5 red is (70 + 15) /
    // 255 = 0.33 and green is (10 xor 5) / 255 = 15 / 255 = 0.06.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.setPixel(x, y, ls::Color(float((x * 7 + y * 3) % 256) / 255, float((x ^ y) % 256) / 255, 0.5f));
    // The process id keeps two benchmark runs at the same time from overwriting each other's file.
    const std::string path = "/tmp/lodestone_bench_" + std::to_string(getpid()) + ".png";
    ls::savePng(t, path);
    std::ifstream f(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// Decoding alone: the panel's own size, and the largest the pixel budget lets through.
void BM_DecodePicture(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        busyPng(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Default limits, so the sizes below must fit within them or decoding fails and the run is
    // skipped.
    const ls::DownloadLimits limits;
    for (auto _ : state) {
        std::string error;
        ls::TexturePtr decoded =
            ls::decodePicture(bytes, limits.maxPictureSide, limits.maxPicturePixels, error);
        if (!decoded) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(decoded);
    }
}
// 840 x 420 is 352,800 pixels and 1024 x 1024 is 1,048,576, about three times the work.
BENCHMARK(BM_DecodePicture)->Args({840, 420})->Args({1024, 1024})->Unit(benchmark::kMillisecond);

// What a frame pays while a picture arrives: the longest single poll of its download, from
// start to texture, against a local server.
void BM_PollWhilePictureArrives(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        busyPng(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    httplib::Server server;
    // The handler reads `bytes` by reference from the server's thread; that holds because `bytes`
    // is declared first and the thread is joined before the function returns.
    server.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(bytes.begin(), bytes.end()), "image/png");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ls::Engine engine;
    auto& http = engine.system<ls::HttpClient>();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/p.png";
    // The worst poll over all iterations, not a mean: polls of 0.1, 4 and 0.2 ms give 4.
    double longest = 0;
    for (auto _ : state) {
        auto d = http.get(url, ls::Download::Kind::Picture);
        while (!d->isDone()) {
            // Only the poll is between the two clock readings. The sleep below is left out of
            // longest_poll_ms, though the benchmark's own time per iteration includes it.
            const auto start = std::chrono::steady_clock::now();
            http.poll();
            longest = std::max(
                longest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!d->texture()) state.SkipWithError(d->error().c_str());
    }
    state.counters["longest_poll_ms"] = longest;
    // Stopping makes listen_after_bind return, so the join can finish; a thread still joinable at
    // its destruction would terminate the program.
    server.stop();
    thread.join();
}
BENCHMARK(BM_PollWhilePictureArrives)->Args({840, 420})->Args({1024, 1024})->Unit(benchmark::kMillisecond);

}  // namespace
