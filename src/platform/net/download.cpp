/*
 * Holds the part of a download that does not depend on how the bytes travel: address check, size
 * cap, progress, sharing of picture requests and decoding of text. The transport feeds body bytes
 * through append and ends with finish, which stores the error and the done flag that progress and
 * the picture list rely on. Text stays as raw bytes until text() asks for it; charsetOf then reads
 * the header and bodyToUtf8 picks a decoder, with a byte-order mark outranking the header.
 */
#include "platform/net/download.h"

#include <algorithm>
#include <cctype>

#include "platform/data/utf8.h"
#include "platform/net/download_transport.h"

namespace ls {

bool isHttpAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.starts_with("http://") || lower.starts_with("https://");
}

Download::Download(Key, std::string url, Kind kind) : url_(std::move(url)), kind_(kind) {}

bool Download::append(const char* data, std::size_t n) {
    // A chunk that would pass the cap is dropped whole: with a cap of 100 and 60 bytes held, 40
    // more fit but 41 are refused. overCap_ stays set so that the transport can report the size as
    // the cause.
    if (body_.size() + n > cap_) {
        overCap_ = true;
        return false;
    }
    body_.insert(body_.end(), data, data + n);
    return true;
}

float Download::progress() const {
    // Held below 1 after a failure even if the whole body came, so a caller can take 1 as success.
    if (done_) return error_.empty() ? 1.0f : std::min(partial(), 0.999f);
    return std::min(partial(), 0.999f);
}

float Download::partial() const {
    // An expected size of 0 means unknown; testing for it also avoids dividing by zero.
    return expected_ > 0 ? static_cast<float>(body_.size()) / static_cast<float>(expected_) : 0.0f;
}

// Decodes the whole body again on each call, so keep the result rather than calling this every
// frame.
std::string Download::text() const {
    return bodyToUtf8(body_, charsetOf(contentType_));
}

void Download::finish(std::string error) {
    error_ = std::move(error);
    done_ = true;
}

std::shared_ptr<Download> Download::getText(std::string url) {
    return Engine::get().system<HttpClient>().get(std::move(url), Kind::Text);
}
std::shared_ptr<Download> Download::getPicture(std::string url) {
    return Engine::get().system<HttpClient>().getPicture(std::move(url));
}

std::shared_ptr<Download> HttpClient::getPicture(std::string url) {
    // Runs before the search and the count below: finished downloads must neither be shared nor
    // take up a place, and the loop uses the locked pointer without a null test because expired
    // entries are gone.
    std::erase_if(pictures_, [](const std::weak_ptr<Download>& w) {
        auto d = w.lock();
        return !d || d->isDone();
    });
    for (const std::weak_ptr<Download>& w : pictures_)
        if (auto d = w.lock(); d->url() == url) return d;
    if (pictures_.size() >= limits.maxPicturesInFlight) {
        // The refused download is finished at once and never enters pictures_, so it takes no
        // place and a later request can try again.
        auto d = std::make_shared<Download>(Download::Key{}, std::move(url), Download::Kind::Picture);
        d->finish("more than " + std::to_string(limits.maxPicturesInFlight) +
                  " pictures are downloading at once");
        return d;
    }
    auto d = get(std::move(url), Download::Kind::Picture);
    // A download that failed on starting is already done and is not tracked.
    if (!d->isDone()) pictures_.push_back(d);
    return d;
}

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 0x7f would be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Windows-1252's 0x80..0x9f; the five it leaves undefined keep their code points, as browsers do.
constexpr char16_t kWindows1252[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                       0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                       0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                       0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

std::string fromUtf16(const std::vector<std::uint8_t>& body, std::size_t i, bool little) {
    const std::size_t n = body.size();
    std::string out;
    out.reserve(n);
    auto unit = [&](std::size_t k) -> char32_t {
        return little ? char32_t(body[k] | (body[k + 1] << 8)) : char32_t((body[k] << 8) | body[k + 1]);
    };
    // Needs two bytes for a unit, so an odd last byte is left for the check after the loop.
    while (i + 1 < n) {
        char32_t u = unit(i);
        i += 2;
        // A high surrogate is joined only when a low one follows. Otherwise just the first unit is
        // used up, and the next is read on its own.
        if (u >= 0xd800 && u <= 0xdbff && i + 1 < n && unit(i) >= 0xdc00 && unit(i) <= 0xdfff) {
            // For example d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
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

std::string fromSingleBytes(const std::vector<std::uint8_t>& body, bool windows1252) {
    std::string out;
    // Bytes from 0x80 up mostly become two UTF-8 bytes; a few Windows-1252 ones need three (0x80
    // is U+20AC), and the string then grows as needed.
    out.reserve(body.size() * 2);
    for (std::uint8_t b : body)
        utf8::append(out,
                     windows1252 && b >= 0x80 && b <= 0x9f ? char32_t(kWindows1252[b - 0x80]) : char32_t(b));
    return out;
}

std::string fromUtf8(const std::vector<std::uint8_t>& body, std::size_t start) {
    std::string_view s(reinterpret_cast<const char*>(body.data()), body.size());
    // The clamp keeps remove_prefix within the view, where a larger count would be undefined.
    s.remove_prefix(std::min(start, s.size()));
    std::string out;
    out.reserve(s.size());
    // Decodes and encodes again instead of copying, so that invalid sequences come out replaced;
    // next moves i forward.
    for (std::size_t i = 0; i < s.size();) utf8::append(out, utf8::next(s, i));
    return out;
}

}  // namespace

std::string charsetOf(std::string_view contentType) {
    const std::string type = lower(contentType);
    std::size_t at = 0;
    while ((at = type.find(';', at)) != std::string::npos) {
        // Steps past the semicolon, so each continue below resumes the search at the next
        // parameter.
        ++at;
        std::size_t p = type.find_first_not_of(" \t", at);
        if (p == std::string::npos || type.compare(p, 7, "charset") != 0) continue;
        p = type.find_first_not_of(" \t", p + 7);
        if (p == std::string::npos || type[p] != '=') continue;
        p = type.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos) return {};
        if (type[p] == '"') {
            // A quoted value runs to the closing quote, or to the end if there is none:
            // charset="utf-8" gives utf-8.
            const std::size_t close = type.find('"', p + 1);
            return type.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
        }
        const std::size_t stop = type.find_first_of("; \t", p);
        return type.substr(p, stop == std::string::npos ? std::string::npos : stop - p);
    }
    return {};
}

std::string bodyToUtf8(const std::vector<std::uint8_t>& body, std::string_view charset) {
    const std::size_t n = body.size();
    // The three-byte and two-byte marks differ in their first byte, so at most one test matches;
    // the size checks keep short bodies from being read past their end.
    if (n >= 3 && body[0] == 0xef && body[1] == 0xbb && body[2] == 0xbf) return fromUtf8(body, 3);
    if (n >= 2 && body[0] == 0xff && body[1] == 0xfe) return fromUtf16(body, 2, true);
    if (n >= 2 && body[0] == 0xfe && body[1] == 0xff) return fromUtf16(body, 2, false);
    const std::string name = lower(charset);
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin1" ||
        name == "l1")
        return fromSingleBytes(body, false);
    if (name == "windows-1252" || name == "cp1252") return fromSingleBytes(body, true);
    if (name == "utf-16le") return fromUtf16(body, 0, true);
    if (name == "utf-16be" || name == "utf-16") return fromUtf16(body, 0, false);
    return fromUtf8(body, 0);
}

}  // namespace ls
