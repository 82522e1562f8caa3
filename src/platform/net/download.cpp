#include "platform/net/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/net/picture.h"
#include "platform/ui/utf8.h"

namespace ls {

struct HttpCore {
    CURLM* multi = nullptr;
    std::vector<Download*> active;

    HttpCore() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~HttpCore() {
        if (multi) curl_multi_cleanup(multi);
    }
    void release(Download& d) {
        if (!d.easy_) return;
        curl_multi_remove_handle(multi, d.easy_);
        curl_easy_cleanup(d.easy_);
        d.easy_ = nullptr;
        std::erase(active, &d);
    }
};

namespace {

bool isHttpAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.starts_with("http://") || lower.starts_with("https://");
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    return d->append(data, size * count) ? size * count : 0;
}

int onProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    static_cast<Download*>(user)->expect(total > 0 ? static_cast<std::size_t>(total) : 0);
    return 0;
}

}  // namespace

Download::Download(Key, std::string url, Kind kind) : url_(std::move(url)), kind_(kind) {}

Download::~Download() {
    if (core_) core_->release(*this);
}

bool Download::append(const char* data, std::size_t n) {
    if (body_.size() + n > cap_) {
        overCap_ = true;
        return false;
    }
    body_.insert(body_.end(), data, data + n);
    return true;
}

float Download::progress() const {
    if (done_) return error_.empty() ? 1.0f : std::min(partial(), 0.999f);
    return std::min(partial(), 0.999f);
}

float Download::partial() const {
    return expected_ > 0 ? static_cast<float>(body_.size()) / static_cast<float>(expected_) : 0.0f;
}

std::string Download::text() const {
    return bodyToUtf8(body_);
}

void Download::finish(std::string error) {
    error_ = std::move(error);
    done_ = true;
}

std::shared_ptr<Download> Download::getText(std::string url) {
    return Engine::get().system<HttpClient>().get(std::move(url), Kind::Text);
}
std::shared_ptr<Download> Download::getPicture(std::string url) {
    return Engine::get().system<HttpClient>().get(std::move(url), Kind::Picture);
}

HttpClient::HttpClient(Engine&) : core_(std::make_shared<HttpCore>()) {}
HttpClient::~HttpClient() = default;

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
    CURL* easy = curl_easy_init();
    if (!easy || !core_->multi) {
        if (easy) curl_easy_cleanup(easy);
        d->finish("the HTTP client could not start a transfer");
        return d;
    }
    d->cap_ = limits.maxBytes;
    d->maxSide_ = limits.maxPictureSide;
    curl_easy_setopt(easy, CURLOPT_URL, d->url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lodestone");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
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
    d->easy_ = easy;
    d->core_ = core_;
    core_->active.push_back(d.get());
    return d;
}

void HttpClient::poll() {
    if (core_->active.empty()) return;
    int running = 0;
    curl_multi_perform(core_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(core_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Download* d = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&d));
        if (!d) continue;
        const CURLcode code = msg->data.result;
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        d->status_ = status;
        std::string error;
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
            d->texture_ = decodePicture(d->body_, d->maxSide_, error);
            if (d->texture_) d->texture_->setName(d->url_);
        }
        d->finish(std::move(error));
    }
}

std::string bodyToUtf8(const std::vector<std::uint8_t>& body) {
    const std::size_t n = body.size();
    std::string out;
    if (n >= 2 && ((body[0] == 0xff && body[1] == 0xfe) || (body[0] == 0xfe && body[1] == 0xff))) {
        const bool little = body[0] == 0xff;
        out.reserve(n);
        auto unit = [&](std::size_t i) -> char32_t {
            return little ? char32_t(body[i] | (body[i + 1] << 8)) : char32_t((body[i] << 8) | body[i + 1]);
        };
        std::size_t i = 2;
        while (i + 1 < n) {
            char32_t u = unit(i);
            i += 2;
            if (u >= 0xd800 && u <= 0xdbff && i + 1 < n && unit(i) >= 0xdc00 && unit(i) <= 0xdfff) {
                u = 0x10000 + ((u - 0xd800) << 10) + (unit(i) - 0xdc00);
                i += 2;
            } else if (u >= 0xd800 && u <= 0xdfff) {
                u = 0xfffd;
            }
            utf8::append(out, u);
        }
        if (i < n) utf8::append(out, 0xfffd);
        return out;
    }
    std::string_view s(reinterpret_cast<const char*>(body.data()), n);
    if (s.starts_with("\xef\xbb\xbf")) s.remove_prefix(3);
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) utf8::append(out, utf8::next(s, i));
    return out;
}

}  // namespace ls
