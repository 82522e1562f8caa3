/*
 * Holds the part of a download that does not depend on the transport: the address check, the
 * growing body, progress, the final state and the text decoding. getText and getPicture hand the
 * address to the engine's HttpClient, whose transfer feeds expect and append and ends with finish.
 * From then on an empty error_ means success.
 */
#include "platform/net/download.h"

#include <algorithm>
#include <cctype>

#include "platform/net/download_transport.h"
#include "platform/ui/utf8.h"

namespace ls {

bool isHttpAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.starts_with("http://") || lower.starts_with("https://");
}

Download::Download(Key, std::string url, Kind kind) : url_(std::move(url)), kind_(kind) {}

// A body of exactly cap_ bytes still fits. A refused block adds nothing, and overCap_ tells the
// transport why the transfer stopped. cap_ starts at 0, so it must be set before data arrives.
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
    // The body can outgrow the announced size, for instance when it was sent compressed: 3000
    // bytes against 1000 expected gives 3.0, shown as 0.999.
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
                // Joins a surrogate pair: 0xd83d 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600.
                u = 0x10000 + ((u - 0xd800) << 10) + (unit(i) - 0xdc00);
                i += 2;
            } else if (u >= 0xd800 && u <= 0xdfff) {
                u = 0xfffd;
            }
            utf8::append(out, u);
        }
        // An odd byte left at the end is half a unit and becomes one U+FFFD.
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
