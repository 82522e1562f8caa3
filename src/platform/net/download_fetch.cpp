#ifdef __EMSCRIPTEN__
// The page's transfers: the browser's own fetch. The browser reports between frames; what it
// reports is kept until the client's poll in the frame's events phase, so a download changes state
// at the same point of the frame as on the desktop.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/net/download.h"
#include "platform/net/download_transport.h"
#include "platform/net/picture.h"

namespace ls {

namespace {
// Closing a transfer frees its record but leaves the browser's request running, and that request
// would report into the freed record later: silence and abort it first.
// clang-format off
EM_JS(void, abortRequest, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    try { xhr.abort(); } catch (e) {}
});
// clang-format on
}  // namespace

struct HttpCore {
    struct Ended {
        Download* download;
        std::string error;  // what the browser said went wrong, if anything
    };
    std::vector<Download*> active;
    std::vector<Ended> ended;
    std::vector<std::pair<Download*, double>> started;  // start times, for telling a time-out
    long timeoutMs = 0;

    static emscripten_fetch_t* fetchOf(Download& d) { return static_cast<emscripten_fetch_t*>(d.easy_); }

    // Stops the browser's transfer; nothing it does afterwards reaches `d`.
    void close(Download& d) {
        if (emscripten_fetch_t* f = fetchOf(d)) {
            f->userData = nullptr;
            d.easy_ = nullptr;
            if (f->id) abortRequest(f->id);
            emscripten_fetch_close(f);
        }
    }
    void release(Download& d) {
        close(d);
        std::erase(active, &d);
        std::erase_if(ended, [&](const Ended& e) { return e.download == &d; });
        std::erase_if(started, [&](const auto& s) { return s.first == &d; });
    }
    void end(Download& d, std::string error) {
        close(d);
        ended.push_back({&d, std::move(error)});
    }
    double startOf(Download& d) const {
        for (const auto& s : started)
            if (s.first == &d) return s.second;
        return 0;
    }

    // The answer's Content-Type, from the raw header block the browser keeps.
    static std::string contentTypeOf(emscripten_fetch_t* f) {
        std::string headers(emscripten_fetch_get_response_headers_length(f) + 1, '\0');
        headers.resize(emscripten_fetch_get_response_headers(f, headers.data(), headers.size()));
        std::size_t at = 0;
        while (at < headers.size()) {
            std::size_t end = headers.find('\n', at);
            if (end == std::string::npos) end = headers.size();
            std::string line = headers.substr(at, end - at);
            at = end + 1;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (name != "content-type") continue;
            std::string value = line.substr(colon + 1);
            const std::size_t first = value.find_first_not_of(" \t");
            const std::size_t last = value.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
        return {};
    }

    static Download* owner(emscripten_fetch_t* f) { return static_cast<Download*>(f->userData); }

    static void onSuccess(emscripten_fetch_t* f) {
        Download* d = owner(f);
        if (!d) return;
        d->status_ = f->status;
        d->contentType_ = contentTypeOf(f);
        if (!d->overCap_) d->append(f->data, static_cast<std::size_t>(f->numBytes));
        d->core_->end(*d, {});
    }

    static void onError(emscripten_fetch_t* f) {
        Download* d = owner(f);
        if (!d) return;
        d->status_ = f->status;
        std::string error;
        const double elapsed = emscripten_get_now() - d->core_->startOf(*d);
        if (f->status == 0 && d->core_->timeoutMs > 0 &&
            elapsed + 50 >= static_cast<double>(d->core_->timeoutMs))
            error =
                "Operation timed out after " + std::to_string(static_cast<long>(elapsed)) + " milliseconds";
        else if (f->status == 0)
            error = "the browser could not fetch the address (unreachable, or refused by the page's policy)";
        d->core_->end(*d, std::move(error));
    }

    static void onProgress(emscripten_fetch_t* f) {
        Download* d = owner(f);
        if (!d) return;
        d->expect(static_cast<std::size_t>(f->totalBytes));
        const std::uint64_t loaded = f->dataOffset + f->numBytes;
        if (loaded > d->cap_ || f->totalBytes > d->cap_) {
            d->overCap_ = true;
            d->core_->end(*d, {});
        }
    }
};

Download::~Download() {
    if (core_) core_->release(*this);
}

HttpClient::HttpClient(Engine&) : core_(std::make_shared<HttpCore>()) {}
HttpClient::~HttpClient() {
    // Transfers still running outlive no client: stop them before the core goes.
    for (Download* d : std::vector<Download*>(core_->active)) core_->close(*d);
}

std::size_t HttpClient::inFlight() const {
    return core_->active.size();
}

std::shared_ptr<Download> HttpClient::get(std::string url, Download::Kind kind) {
    auto d = std::make_shared<Download>(Download::Key{}, std::move(url), kind);
    if (!isHttpAddress(d->url_)) {
        d->finish(d->url_.empty() ? "no address to download"
                                  : "'" + d->url_.substr(0, 200) + "' is not an http or https address");
        return d;
    }
    d->cap_ = limits.maxBytes;
    d->maxSide_ = limits.maxPictureSide;
    d->maxPixels_ = limits.maxPicturePixels;
    // The browser follows redirects itself and has no separate connect time-out; the total holds.
    core_->timeoutMs = limits.totalTimeoutMs;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    // REPLACE: straight to the network. Without it the browser first looks in its IndexedDB cache,
    // and a transfer closed during that look-up is still started afterwards from freed memory.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = static_cast<unsigned long>(limits.totalTimeoutMs);
    attr.userData = d.get();
    attr.onsuccess = HttpCore::onSuccess;
    attr.onerror = HttpCore::onError;
    attr.onprogress = HttpCore::onProgress;
    d->core_ = core_;
    core_->active.push_back(d.get());
    core_->started.emplace_back(d.get(), emscripten_get_now());
    emscripten_fetch_t* f = emscripten_fetch(&attr, d->url_.c_str());
    // The browser may have answered already (a refused address): the callbacks then closed it.
    if (f && f->userData) d->easy_ = f;
    if (!f) core_->ended.push_back({d.get(), "the HTTP client could not start a transfer"});
    return d;
}

void HttpClient::poll() {
    if (core_->ended.empty()) return;
    const std::vector<HttpCore::Ended> ended = std::move(core_->ended);
    core_->ended.clear();
    for (const HttpCore::Ended& e : ended) {
        Download* d = e.download;
        std::erase(core_->active, d);
        std::erase_if(core_->started, [&](const auto& s) { return s.first == d; });
        std::string error = e.error;
        if (d->overCap_) {
            error = "the body is larger than " + std::to_string(d->cap_) + " bytes";
            d->body_.clear();
        } else if (error.empty() && d->status_ >= 400) {
            error = "HTTP status " + std::to_string(d->status_);
        } else if (error.empty() && d->status_ >= 300) {
            error = "HTTP status " + std::to_string(d->status_) + " without a usable redirect";
        }
        if (error.empty() && d->kind_ == Download::Kind::Picture) {
            d->texture_ = decodePicture(d->body_, d->maxSide_, d->maxPixels_, error);
            if (d->texture_) d->texture_->setName(d->url_);
        }
        d->finish(std::move(error));
    }
}

}  // namespace ls
#endif
