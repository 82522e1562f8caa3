#pragma once
// Downloaded pictures: PNG and JPEG only, recognised by their magic bytes, with the size read
// from the header and checked before anything is decoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/texture.h"

namespace ls {

struct PictureHeader {
    enum class Format { Png, Jpeg } format = Format::Png;
    int width = 0;
    int height = 0;
};

// The format and size a body claims; nullopt with `error` set if it is neither a PNG nor a JPEG
// or its header is cut short.
std::optional<PictureHeader> readPictureHeader(const std::vector<std::uint8_t>& bytes, std::string& error);

// RGBA pixels, row 0 at the top.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// decodePicture without the texture: touches no shared state, so it may run on another thread.
std::optional<DecodedPicture> decodePixels(const std::vector<std::uint8_t>& bytes, int maxSide,
                                           long maxPixels, std::string& error);

// Decodes into an RGBA texture when the header is sound, neither side exceeds `maxSide` and the
// picture holds at most `maxPixels` pixels; otherwise null with `error` set.
TexturePtr decodePicture(const std::vector<std::uint8_t>& bytes, int maxSide, long maxPixels,
                         std::string& error);

// Encodes RGBA pixels (row 0 at the top) as a PNG file; false if it could not be written.
bool savePng(const Texture& texture, const std::string& path);

}  // namespace ls
