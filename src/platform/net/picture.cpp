/*
 * Turns PNG or JPEG bytes into RGBA pixels or a texture, and saves a texture as PNG. decodePicture
 * wraps decodePixels, which first has readPictureHeader read the format and claimed size from the
 * raw bytes, so both size limits apply before SDL_image decodes anything. The decoded surface is
 * converted to RGBA, compared with the header and copied into a tightly packed vector. Decoding
 * failures come back as an empty result with the reason in `error`.
 */
#include "platform/net/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace ls {

namespace {
constexpr std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Bytes are widened before the shift: as a plain int, a first byte of 0x80 or more would reach the
// sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
int be16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

// The three excluded codes lie in the same range but mark tables or are reserved, so they carry no
// frame size.
bool isStartOfFrame(std::uint8_t m) {
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}
}  // namespace

std::optional<PictureHeader> readPictureHeader(const std::vector<std::uint8_t>& b, std::string& error) {
    const std::size_t n = b.size();
    if (n >= 8 && std::memcmp(b.data(), kPngMagic, 8) == 0) {
        // The first chunk must be IHDR: length 13, then width and height.
        if (n < 24 || be32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) {
            error = "the PNG header is cut short or malformed";
            return std::nullopt;
        }
        // Signature (8 bytes), chunk length (4) and type (4) put the width at 16 and the height at
        // 20, hence the 24-byte minimum.
        const std::uint32_t w = be32(&b[16]), h = be32(&b[20]);
        // The upper limit also keeps the casts to int from overflowing.
        if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
            error = "the PNG header gives an impossible size";
            return std::nullopt;
        }
        return PictureHeader{PictureHeader::Format::Png, static_cast<int>(w), static_cast<int>(h)};
    }
    if (n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) {
        // Walk the marker segments up to the first start-of-frame, which holds the size.
        std::size_t i = 2;
        while (i + 1 < n) {
            if (b[i] != 0xff) break;
            std::uint8_t m = b[i + 1];
            // Extra 0xff bytes may pad a marker; moving one byte on lets the last of them pair
            // with the code.
            if (m == 0xff) {
                ++i;
                continue;
            }
            i += 2;
            // These markers stand alone, with no length field to skip.
            if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) continue;
            if (m == 0xd9 || m == 0xda || i + 2 > n) break;
            const int len = be16(&b[i]);
            // The length counts its own two bytes, so a smaller value is malformed.
            if (len < 2) break;
            if (isStartOfFrame(m)) {
                if (i + 7 > n) break;
                // Height comes before width, after the length and one precision byte: 01 e0 02 80
                // gives h = 480, w = 640.
                const int h = be16(&b[i + 3]), w = be16(&b[i + 5]);
                if (w == 0 || h == 0) break;
                return PictureHeader{PictureHeader::Format::Jpeg, w, h};
            }
            // Counted from the length field itself: a marker at 2 leaves i at 4, and a length of
            // 16 leads to the next marker at 20.
            i += static_cast<std::size_t>(len);
        }
        error = "the JPEG header has no readable frame size";
        return std::nullopt;
    }
    error = "the body is not a PNG or JPEG picture";
    return std::nullopt;
}

TexturePtr decodePicture(const std::vector<std::uint8_t>& bytes, int maxSide, long maxPixels,
                         std::string& error) {
    std::optional<DecodedPicture> p = decodePixels(bytes, maxSide, maxPixels, error);
    return p ? Texture::fromPixels(p->width, p->height, std::move(p->pixels)) : nullptr;
}

std::optional<DecodedPicture> decodePixels(const std::vector<std::uint8_t>& bytes, int maxSide,
                                           long maxPixels, std::string& error) {
    auto header = readPictureHeader(bytes, error);
    if (!header) return std::nullopt;
    if (header->width > maxSide || header->height > maxSide) {
        error = "the picture claims " + std::to_string(header->width) + " x " +
                std::to_string(header->height) + " pixels, more than " + std::to_string(maxSide) + " x " +
                std::to_string(maxSide);
        return std::nullopt;
    }
    // Multiplied as long long because 50000 x 50000 is 2,500,000,000, too big for a 32-bit int.
    if (static_cast<long long>(header->width) * header->height > maxPixels) {
        error = "the picture claims " + std::to_string(header->width) + " x " +
                std::to_string(header->height) + " pixels, more than " + std::to_string(maxPixels) +
                " in all";
        return std::nullopt;
    }
    // The stream reads `bytes` in place, so the vector must stay alive and unchanged until loading
    // ends.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = std::string("cannot read the picture: ") + SDL_GetError();
        return std::nullopt;
    }
    const char* type = header->format == PictureHeader::Format::Png ? "PNG" : "JPG";
    // The 1 makes SDL_image close `rw`, on failure too.
    SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, type);
    if (!loaded) {
        error = std::string("the picture does not decode: ") + IMG_GetError();
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("the picture does not convert to RGBA: ") + SDL_GetError();
        return std::nullopt;
    }
    // The limits were checked against the header's size, so they only hold if the decoded size
    // agrees.
    if (rgba->w != header->width || rgba->h != header->height) {
        SDL_FreeSurface(rgba);
        error = "the decoded picture does not match its header's size";
        return std::nullopt;
    }
    const int w = rgba->w, h = rgba->h;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may exceed w * 4; the vector has no such
    // padding.
    for (int y = 0; y < h; ++y)
        std::memcpy(
            &pixels[static_cast<std::size_t>(y) * w * 4],
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            static_cast<std::size_t>(w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return DecodedPicture{w, h, std::move(pixels)};
}

// The surface borrows the texture's pixels, and freeing it leaves them alone. The const_cast is
// there because SDL takes a non-const pointer; saving only reads.
bool savePng(const Texture& t, const std::string& path) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(t.pixels().data()), t.width(),
                                           t.height(), 32, t.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace ls
