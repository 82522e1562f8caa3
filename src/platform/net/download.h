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
#include <string_view>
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
    // Enough for the house interstitial's 840 x 420 and the icon's 132 x 132 with room to spare,
    // small enough to decode within a frame.
    long maxPicturePixels = 1024 * 1024;
    // Picture downloads running at once; more are refused until some finish.
    std::size_t maxPicturesInFlight = 8;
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
    // The body decoded as UTF-8 from the charset the server named (UTF-8 when it named none or
    // one we do not know); see bodyToUtf8.
    std::string text() const;
    // The Content-Type header of the answer; empty if there was none.
    const std::string& contentType() const { return contentType_; }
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
    long maxPixels_ = 0;
    std::string contentType_;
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
    // A picture download; one of the same address still in flight is shared rather than started
    // again, and past limits.maxPicturesInFlight the download is refused.
    std::shared_ptr<Download> getPicture(std::string url);
    // Limits for downloads started from now on.
    DownloadLimits limits;
    // Transfers not yet finished.
    std::size_t inFlight() const;
    // Moves every transfer along and finishes those that ended (the frame's events phase).
    void poll();
    void processEvents() override { poll(); }

private:
    std::shared_ptr<HttpCore> core_;
    std::vector<std::weak_ptr<Download>> pictures_;
};

// The body as UTF-8 text. A byte-order mark decides the encoding (and is dropped); otherwise the
// charset named: ISO-8859-1, Windows-1252, UTF-16 (big-endian without a mark), UTF-16LE/BE or
// UTF-8, which is also the reading of no charset or an unknown one. Invalid sequences and unpaired
// surrogates become U+FFFD.
std::string bodyToUtf8(const std::vector<std::uint8_t>& body, std::string_view charset = {});
// The charset parameter of a Content-Type header, lower-cased; empty if it names none.
std::string charsetOf(std::string_view contentType);

}  // namespace ls
