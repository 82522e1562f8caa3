#pragma once
// HTTP GET downloads on libcurl's multi interface. No threads of ours: the engine's HttpClient
// system polls every transfer once per frame, in the platform-events phase, so a download's state
// only changes between frames, on the main thread. A routine waits for one with `co_await *d`.
//
// Only http and https addresses are fetched, with at most 5 redirects, connect and total
// time-outs and a cap on the body counted as it arrives. A picture download also checks the
// body's magic bytes and header size before decoding it into an RGBA texture; one that fails to
// decode is a failed download.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/texture.h"

namespace ls {

struct DownloadLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    std::size_t maxBytes = 2 * 1024 * 1024;
    int maxRedirects = 5;
    int maxPictureSide = 4096;
};

class HttpClient;
struct HttpCore;

class Download {
public:
    enum class Kind { Text, Picture };

    // Starts a GET on the current engine's HttpClient. An address that is not http or https
    // gives a download that is already finished with an error.
    static std::shared_ptr<Download> getText(std::string url);
    static std::shared_ptr<Download> getPicture(std::string url);

    ~Download();  // an unfinished transfer is cancelled
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    bool isDone() const { return done_; }
    // 0..1 while the body arrives (0 when its size is unknown); exactly 1 only after a success.
    float progress() const;
    // Empty on success; otherwise one line saying what went wrong.
    const std::string& error() const { return error_; }
    // The body decoded as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16 body with its mark
    // is converted, and invalid sequences become U+FFFD.
    std::string text() const;
    const std::vector<std::uint8_t>& bytes() const { return body_; }
    // The decoded picture of a successful picture download; null otherwise.
    const TexturePtr& texture() const { return texture_; }
    long status() const { return status_; }
    const std::string& url() const { return url_; }
    Kind kind() const { return kind_; }

private:
    friend class HttpClient;
    friend struct HttpCore;
    struct Key {};

public:
    Download(Key, std::string url, Kind kind);

    // Write-callback plumbing: false once the body would pass the cap.
    bool append(const char* data, std::size_t n);
    void expect(std::size_t total) { expected_ = total; }

private:
    void finish(std::string error);
    float partial() const;

    std::string url_;
    Kind kind_;
    std::vector<std::uint8_t> body_;
    std::size_t expected_ = 0;
    std::size_t cap_ = 0;
    int maxSide_ = 4096;
    bool overCap_ = false;
    TexturePtr texture_;
    std::string error_;
    long status_ = 0;
    bool done_ = false;
    void* easy_ = nullptr;
    std::shared_ptr<HttpCore> core_;
    char errorBuffer_[256] = {};
};

// The engine system that runs the transfers.
class HttpClient : public EngineSystem {
public:
    explicit HttpClient(Engine&);
    ~HttpClient() override;

    std::shared_ptr<Download> get(std::string url, Download::Kind kind);
    // Limits for downloads started from now on.
    DownloadLimits limits;
    // Transfers not yet finished.
    std::size_t inFlight() const;
    // Moves every transfer along and finishes those that ended (the frame's events phase).
    void poll();
    void processEvents() override { poll(); }

private:
    std::shared_ptr<HttpCore> core_;
};

// Converts a body to UTF-8 text as Download::text does.
std::string bodyToUtf8(const std::vector<std::uint8_t>& body);

}  // namespace ls
