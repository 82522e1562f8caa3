/*
 * Runs downloads on libcurl without blocking the frame. get sets up an easy handle whose callbacks
 * write straight into the Download, and poll drives the handles, turns each outcome into an error
 * or a success and finishes the download. A picture takes one more step: its body is copied to a
 * decoding thread, and a later poll makes the texture. HttpCore keeps raw Download pointers, so a
 * Download must release itself from the core before it goes; each started one shares ownership of
 * the core to make that possible.
 */
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/net/download.h"
#include "platform/net/download_transport.h"
#include "platform/net/picture.h"

// The desktop's transfers: libcurl's multi interface, polled once per frame.
namespace ls {

// A picture decoding on a thread of its own, so that a large one never stalls a frame. The thread
// owns a share of the job, never the download: a download that goes meanwhile just drops its share.
struct DecodeJob {
    // A copy of the body, so the thread reads nothing that belongs to the download.
    std::vector<std::uint8_t> bytes;
    int maxSide = 0;
    long maxPixels = 0;
    std::optional<DecodedPicture> picture;
    std::string error;
    // Guards picture and error: the main thread may read them only after seeing true here.
    std::atomic<bool> done{false};

    void run() {
        picture = decodePixels(bytes, maxSide, maxPixels, error);
        // Must come last. The release store pairs with the acquire load in poll, which makes the
        // results written above visible there.
        done.store(true, std::memory_order_release);
    }
};

struct HttpCore {
    CURLM* multi = nullptr;
    std::vector<Download*> active;
    // Downloads whose transfer is over but whose picture is still being decoded.
    std::vector<std::pair<Download*, std::shared_ptr<DecodeJob>>> decoding;

    HttpCore() {
        // libcurl's global set-up is wanted once per process, however many cores are created.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~HttpCore() {
        if (multi) curl_multi_cleanup(multi);
    }
    void release(Download& d) {
        // Comes before the early return because a download that is decoding has no easy handle any
        // more, yet its entry here must still go.
        std::erase_if(decoding, [&](const auto& j) { return j.first == &d; });
        if (!d.easy_) return;
        // The handle leaves the multi handle before it is destroyed, as libcurl requires. Clearing
        // easy_ makes a second release harmless, such as the destructor's after poll's.
        curl_multi_remove_handle(multi, d.easy_);
        curl_easy_cleanup(d.easy_);
        d.easy_ = nullptr;
        std::erase(active, &d);
    }
};

namespace {

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    // Returning fewer bytes than were offered makes libcurl abort the transfer, which is how the
    // cap stops a body.
    return d->append(data, size * count) ? size * count : 0;
}

int onProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    // libcurl gives a total of 0 while the size is unknown, and expect takes 0 in the same sense.
    static_cast<Download*>(user)->expect(total > 0 ? static_cast<std::size_t>(total) : 0);
    return 0;
}

}  // namespace

Download::~Download() {
    // core_ is null for a download that never started, which has nothing to release.
    if (core_) core_->release(*this);
}

HttpClient::HttpClient(Engine&) : core_(std::make_shared<HttpCore>()) {}
HttpClient::~HttpClient() = default;

std::size_t HttpClient::inFlight() const {
    // A picture moves from one list to the other, so it is counted once and stays in flight until
    // decoded.
    return core_->active.size() + core_->decoding.size();
}

std::shared_ptr<Download> HttpClient::get(std::string url, Download::Kind kind) {
    auto d = std::make_shared<Download>(Download::Key{}, std::move(url), kind);
    if (!isHttpAddress(d->url_)) {
        d->finish(d->url_.empty() ? "no address to download"
                                  : "'" + d->url_.substr(0, 200) + "' is not an http or https address");
        return d;
    }
    CURL* easy = curl_easy_init();
    if (!easy || !core_->multi) {
        if (easy) curl_easy_cleanup(easy);
        d->finish("the HTTP client could not start a transfer");
        return d;
    }
    // Limits are copied into the download, so changing them later leaves running transfers alone.
    d->cap_ = limits.maxBytes;
    d->maxSide_ = limits.maxPictureSide;
    d->maxPixels_ = limits.maxPicturePixels;
    curl_easy_setopt(easy, CURLOPT_URL, d->url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    // Keeps libcurl from using signals for its time-outs, which do not mix well with a program
    // that has threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Refuses a body whose announced size is too large; append catches those that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lodestone");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    // The raw pointer stays valid for the handle's life, since the destructor releases the handle
    // first.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, d.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, d->errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, d.get());
    if (curl_multi_add_handle(core_->multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        d->finish("the HTTP client could not start a transfer");
        return d;
    }
    // Set only once the multi handle has accepted the transfer, so the failure paths above leave
    // nothing for the destructor to release.
    d->easy_ = easy;
    d->core_ = core_;
    core_->active.push_back(d.get());
    return d;
}

void HttpClient::poll() {
    // Pictures decoded since the last poll finish their downloads.
    for (std::size_t i = 0; i < core_->decoding.size();) {
        // Copied rather than referenced, because the entry is erased below while the job is still
        // needed.
        auto [d, job] = core_->decoding[i];
        if (!job->done.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        // The index stays put after this, as the next entry moves into its place.
        core_->decoding.erase(core_->decoding.begin() + static_cast<long>(i));
        if (job->picture) {
            d->texture_ = Texture::fromPixels(job->picture->width, job->picture->height,
                                              std::move(job->picture->pixels), d->url_);
        }
        d->finish(std::move(job->error));
    }
    // Placed after the decoding loop, so pictures still finish when no transfer is running.
    if (core_->active.empty()) return;
    int running = 0;
    curl_multi_perform(core_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(core_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Download* d = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&d));
        if (!d) continue;
        // The result, status and content type are copied out here because release destroys the
        // handle, and with it the message and the type string.
        const CURLcode code = msg->data.result;
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        d->status_ = status;
        char* type = nullptr;
        if (curl_easy_getinfo(msg->easy_handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            d->contentType_ = type;
        std::string error;
        // Tested first: an abort by onBody reaches libcurl as a write error, which would hide the
        // real cause.
        if (d->overCap_ || code == CURLE_FILESIZE_EXCEEDED) {
            error = "the body is larger than " + std::to_string(d->cap_) + " bytes";
        } else if (code != CURLE_OK) {
            error = d->errorBuffer_[0] ? std::string(d->errorBuffer_) : std::string(curl_easy_strerror(code));
        } else if (status >= 400) {
            error = "HTTP status " + std::to_string(status);
        } else if (status >= 300) {
            error = "HTTP status " + std::to_string(status) + " without a usable redirect";
        }
        core_->release(*d);
        if (error.empty() && d->kind_ == Download::Kind::Picture) {
            auto job = std::make_shared<DecodeJob>();
            // Copied, not moved, so bytes() still returns the body after the decoding.
            job->bytes = d->body_;
            job->maxSide = d->maxSide_;
            job->maxPixels = d->maxPixels_;
            try {
                // The thread is never joined; its share of the job keeps the data alive even if
                // the download goes.
                std::thread([job] { job->run(); }).detach();
                core_->decoding.emplace_back(d, std::move(job));
                // Skips finish: the download is not done until a later poll sees the job
                // completed.
                continue;
            } catch (const std::system_error&) {
                // Decodes within this poll instead, holding up the frame, and then falls through
                // to finish.
                d->texture_ =
                    decodePicture(d->body_, d->maxSide_, d->maxPixels_, error);  // no thread to spare
                if (d->texture_) d->texture_->setName(d->url_);
            }
        }
        d->finish(std::move(error));
    }
}

}  // namespace ls
