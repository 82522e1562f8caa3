#pragma once
// Textures: RGBA8 pixels kept in memory (so headless runs hold the same state as windowed ones)
// and uploaded to the GPU by the renderer when their version changes. Textures are shared assets
// that outlive scenes; hold them by shared_ptr.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace ls {

class Texture {
public:
    Texture(int width, int height, std::string name = {});
    // A texture painted by `paint`, from opaque white pixels as the plain constructor gives. Made
    // while the current engine draws nothing (a headless run skipping its visuals), it is painted
    // the first time its pixels are read or written, or when a window opens (paintAllWaiting), so
    // `paint` holds copies of what it uses; otherwise at once.
    Texture(int width, int height, std::string name, std::function<void(Texture&)> paint);
    ~Texture();
    // A copy of a texture still waiting paints it first.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    // Paints every texture still waiting for its first use: a window's renderer calls it as it
    // attaches, so nothing made for a run without one is painted in the middle of a frame.
    static void paintAllWaiting();

    // A texture from RGBA8 pixels, row 0 at the top; `pixels` must hold width*height*4 bytes.
    static std::shared_ptr<Texture> fromPixels(int width, int height, std::vector<std::uint8_t> pixels,
                                               std::string name = {});
    // A 1x1 texture of one colour.
    static std::shared_ptr<Texture> solid(Color c, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    const std::vector<std::uint8_t>& pixels() const {
        paintNow();
        return pixels_;
    }
    // Writable pixels; call markChanged() after editing so the GPU copy is refreshed.
    std::vector<std::uint8_t>& mutablePixels() {
        paintNow();
        return pixels_;
    }
    void setPixel(int x, int y, Color c);
    Color pixel(int x, int y) const;
    void markChanged() { ++version_; }
    std::uint64_t version() const { return version_; }

    // Linear filtering and repeat wrapping unless switched off (pixel fonts, UI atlases).
    bool linearFilter = true;
    bool repeat = true;
    bool mipmaps = true;

    // The renderer's GPU handle (0 until uploaded) and the version it holds.
    std::uint32_t gpuHandle = 0;
    std::uint64_t gpuVersion = 0;

    // Called from ~Texture while gpuHandle is set, so the renderer can free the GPU copy.
    using ReleaseHook = void (*)(Texture&);
    static void setReleaseHook(ReleaseHook hook);

private:
    void paintNow() const {
        if (paint_) paintPixels();
    }
    void paintPixels() const;

    int width_, height_;
    std::string name_;
    mutable std::vector<std::uint8_t> pixels_;
    mutable std::function<void(Texture&)> paint_;  // empty once painted
    std::uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace ls
