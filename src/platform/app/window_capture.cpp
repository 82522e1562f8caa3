// Reading frames back from the GPU and saving them as PNG screenshots.

#include "platform/app/window.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/render/gl_api.h"

namespace ls {

// Reads the drawn frame back from GL into an RGBA8 FrameImage and turns such images into PNG
// files. readFrame fetches the pixels and flips them so that row 0 is the top, the order rgba and
// savePng rely on. savePng encodes into a PngBuffer in memory through SDL_image, then
// writeWholeFile puts the finished bytes on disk. takeCapture and scheduleScreenshot touch just
// the window's capture and screenshot fields and make no GL calls.
std::uint32_t FrameImage::rgba(int x, int y) const {
    const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

namespace {

// A growing buffer SDL can write a PNG into. SDL_image writes through its stream without checking
// what each write did, so a file that refuses bytes (a full disk, /dev/full) went unnoticed: the
// bytes are made here and written to the file below, every step checked.
struct PngBuffer {
    std::vector<std::uint8_t> bytes;
    // Next write position; a seek may move it back over written bytes or beyond the end.
    std::size_t at = 0;

    static PngBuffer& of(SDL_RWops* rw) { return *static_cast<PngBuffer*>(rw->hidden.unknown.data1); }
    static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(of(rw).bytes.size()); }
    // Positions before the start are refused with -1 and leave the position alone. One past the
    // end is accepted, and the gap is filled when something is written there.
    static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
        PngBuffer& b = of(rw);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(b.at)
                                                    : static_cast<Sint64>(b.bytes.size());
        if (base + offset < 0) return -1;
        b.at = static_cast<std::size_t>(base + offset);
        return static_cast<Sint64>(b.at);
    }
    // The stream is for writing, so a read reports that nothing was read.
    static std::size_t read(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }
    static std::size_t write(SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) {
        PngBuffer& b = of(rw);
        const std::size_t n = size * count;
        // Grows just as far as this write reaches, so overwriting earlier bytes keeps the length:
        // with 100 bytes held, 20 written at 90 make 110, while 20 written at 10 leave 100. Bytes
        // skipped by a seek become zero.
        if (b.bytes.size() < b.at + n) b.bytes.resize(b.at + n);
        std::memcpy(b.bytes.data() + b.at, data, n);
        b.at += n;
        return count;
    }
    // Frees the stream alone; the buffer belongs to savePng, which reads it after the close.
    static int close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
};

bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    // The flush pushes out what stdio still buffers, so a full disk shows up here while errno can
    // still tell why. A failure that left errno at 0 is reported as EIO.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    // The file is closed even after a failed write, but a close error then doesn't replace the
    // first reason.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    return ok;
}

}  // namespace

bool savePng(const FrameImage& image, const std::string& path, std::string* error) {
    // Also guards the encoder from reading past the pixels: a 2 by 3 image must hold exactly 24
    // bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        if (error) *error = "no frame to save";
        return false;
    }
    // The framebuffer's alpha is a by-product of blending; a screenshot is opaque.
    std::vector<std::uint8_t> opaque = image.pixels;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    // The surface borrows the pixels of `opaque` without copying them, so `opaque` must outlive
    // it. On little-endian machines ABGR8888 means the bytes r, g, b, a in memory.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(opaque.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    PngBuffer png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        if (error) *error = SDL_GetError();
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = &PngBuffer::size;
    rw->seek = &PngBuffer::seek;
    rw->read = &PngBuffer::read;
    rw->write = &PngBuffer::write;
    rw->close = &PngBuffer::close;
    rw->hidden.unknown.data1 = &png;
    // The final 1 makes SDL_image close the stream, which frees `rw` through PngBuffer::close; it
    // must not be used after this.
    const int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0 || png.bytes.empty()) {
        if (error) *error = IMG_GetError();
        return false;
    }
    std::string why;
    if (!writeWholeFile(path, png.bytes, why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

std::optional<FrameImage> WindowSystem::readFrame() {
    if (!window_ || drawW_ <= 0 || drawH_ <= 0) return std::nullopt;
    FrameImage img;
    img.width = drawW_;
    img.height = drawH_;
    img.pixels.resize(static_cast<std::size_t>(drawW_) * drawH_ * 4);
    const gl::Api& g = gl::api();
    // Without row padding each row takes exactly width * 4 bytes, the stride the flip below uses.
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g.ReadPixels(0, 0, drawW_, drawH_, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // GL's rows start at the bottom.
    const std::size_t row = static_cast<std::size_t>(drawW_) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from the outside in: at height 5, rows 0 and 4, then 1 and 3, while the middle
    // row stays.
    for (int y = 0; y < drawH_ / 2; ++y) {
        auto* a = img.pixels.data() + static_cast<std::size_t>(y) * row;
        auto* b = img.pixels.data() + static_cast<std::size_t>(drawH_ - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return img;
}

std::optional<FrameImage> WindowSystem::takeCapture() {
    auto out = std::move(capture_);
    // A moved-from optional still counts as holding a value, so without the reset a second call
    // would return an emptied image.
    capture_.reset();
    return out;
}

void WindowSystem::scheduleScreenshot(std::string path, double at) {
    screenshotPath_ = std::move(path);
    screenshotAt_ = at;
    // Clearing the earlier result lets a new screenshot be scheduled after one was taken or
    // failed.
    screenshotTaken_ = false;
    screenshotError_.clear();
}

}  // namespace ls
