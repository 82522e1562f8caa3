/*
 * Checks that a picture's size can be read from its first bytes alone, and that decoding obeys
 * limits on that size. Small builders assemble PNG and JPEG heads byte by byte, so a case can
 * claim a size with no pixels behind it, while other cases use whole encoded pictures. Each test
 * walks a table: readPictureHeader must give a size or an error, and decodePicture a texture or an
 * error whose text tells which check refused it. The header reader also supplies the size the
 * decoded texture must have.
 */
#include "platform/net/picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/net/http_fixture.h"

namespace ls::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Highest byte first, as PNG stores its numbers: 840 is 0x348 and goes in as 00 00 03 48.
void put32(Bytes& b, std::uint32_t v) {
    for (int s : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> s));
}
// A PNG signature and a first chunk of the given type and length holding width and height (the
// rest zeros); readPictureHeader reads no further.
Bytes pngHead(std::uint32_t w, std::uint32_t h, const char* type = "IHDR", std::uint32_t length = 13) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put32(b, length);
    b.insert(b.end(), type, type + 4);
    put32(b, w);
    put32(b, h);
    // Five bytes complete the 13 of IHDR and four stand where its checksum goes. The zeros are no
    // valid checksum for these heads, so a case that accepts one shows the reader does not check
    // it.
    b.insert(b.end(), 9, 0);
    return b;
}
// SOI, then the given segments, each a marker and its payload (the length is added).
Bytes jpeg(std::vector<std::pair<std::uint8_t, Bytes>> segments) {
    Bytes b = {0xff, 0xd8};
    for (auto& [marker, payload] : segments) {
        b.push_back(0xff);
        b.push_back(marker);
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        // A segment's length counts its own two bytes but not the marker: the 9 bytes of frame()
        // give 11, the "0, 11" of the cases written out by hand.
        const std::size_t n = payload.size() + 2;
        b.push_back(static_cast<std::uint8_t>(n >> 8));
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), payload.begin(), payload.end());
    }
    return b;
}
// A frame header's payload: precision, height, width, one component.
Bytes frame(int w, int h) {
    // Height comes before width, high byte first: frame(64, 32) is 8, 0, 32, 0, 64 and then the
    // component. Unequal sides in the cases reveal a swap.
    return {8, std::uint8_t(h >> 8), std::uint8_t(h), std::uint8_t(w >> 8), std::uint8_t(w), 1, 1, 0x11, 0};
}

TEST(PictureHeader, SizeIsReadFromTheHeaderAlone) {
    // In a PNG the width fills bytes 16 to 19 and the height 20 to 23, so the case cut to 23 bytes
    // lacks just the last byte of the height.
    const Bytes png = pngBytes(5, 3);
    // A Huffman table, an arithmetic table and a JPG extension whose bytes look like a size.
    const Bytes lookalike = {0, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc};
    // Markers 0xc4, 0xc8 and 0xcc lie among the frame markers without being frames. A reader that
    // took them for one would report 22136 x 4660 (0x5678 by 0x1234) from the lookalike instead of
    // the 3 x 4 that follows.
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;  // 0: refused
    } cases[] = {
        {"a PNG", png, 5, 3},
        {"a PNG's header", pngHead(840, 420), 840, 420},
        {"first chunk not IHDR", pngHead(8, 8, "gAMA"), 0, 0},
        {"IHDR of length 12", pngHead(8, 8, "IHDR", 12), 0, 0},
        {"IHDR of length 14", pngHead(8, 8, "IHDR", 14), 0, 0},
        {"zero width", pngHead(0, 8), 0, 0},
        {"zero height", pngHead(8, 0), 0, 0},
        {"width past 2^31 - 1", pngHead(0x80000000u, 8), 0, 0},
        {"height past 2^31 - 1", pngHead(8, 0x80000000u), 0, 0},
        {"PNG cut inside IHDR", Bytes(png.begin(), png.begin() + 23), 0, 0},
        {"a JPEG", jpeg({{0xe0, {'J', 'F', 'I', 'F', 0}}, {0xc0, frame(64, 32)}}), 64, 32},
        {"a progressive JPEG", jpeg({{0xc2, frame(7, 9)}}), 7, 9},
        {"tables before the frame",
         jpeg({{0xc4, lookalike},
               {0xcc, lookalike},
               {0xc8, lookalike},
               {0xdb, lookalike},
               {0xc1, frame(3, 4)}}),
         3, 4},
        {"restart and TEM markers before the frame",
         jpeg({{0xd0, {}}, {0x01, {}}, {0xd7, {}}, {0xc0, frame(5, 6)}}), 5, 6},
        {"fill bytes before a marker",
         Bytes{0xff, 0xd8, 0xff, 0xff, 0xff, 0xc0, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0}, 3, 2},
        {"scan data before any frame", jpeg({{0xda, frame(64, 32)}, {0xc0, frame(64, 32)}}), 0, 0},
        {"the end before any frame", jpeg({{0xd9, {}}, {0xc0, frame(64, 32)}}), 0, 0},
        {"a frame of zero height", jpeg({{0xc0, frame(64, 0)}}), 0, 0},
        {"a segment length under 2", Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 1, 0xff, 0xc0, 0, 11, 8, 0, 2, 0, 3}, 0,
         0},
        {"a frame cut short", Bytes{0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0, 2}, 0, 0},
        {"third magic byte wrong", Bytes{0xff, 0xd8, 0x00, 0xc0, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0}, 0, 0},
        {"a GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, 0, 0},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto h = readPictureHeader(c.bytes, error);
        EXPECT_EQ(h ? h->width : 0, c.width) << error;
        EXPECT_EQ(h ? h->height : 0, c.height) << error;
        // The error text is filled exactly when there is no header, so a caller may test either.
        EXPECT_EQ(error.empty(), h.has_value());
        // Just the case with the wrong third byte gets here: it must be turned away as an unknown
        // format, not as a damaged JPEG. The size check keeps the empty case from being indexed.
        if (!h && c.bytes.size() > 2 && c.bytes[0] == 0xff && c.bytes[2] != 0xff) {
            EXPECT_NE(error.find("not a PNG or JPEG"), std::string::npos) << error;
        }
        if (h) {
            EXPECT_EQ(h->format,
                      c.bytes[0] == 0x89 ? PictureHeader::Format::Png : PictureHeader::Format::Jpeg);
        }
    }
}

Bytes jpegBytes(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    // The memory stream cannot grow, so the buffer is made large beforehand and cut to the written
    // length afterwards. The 0 passed to IMG_SaveJPG_RW leaves the stream open, which SDL_RWtell
    // needs.
    Bytes out(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(IMG_SaveJPG_RW(s, rw, 0, 90), 0) << IMG_GetError();
    out.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

TEST(Picture, DecodesOnlyWhatItsHeaderAllows) {
    const Bytes png = pngBytes(40, 30, Color(1, 0, 0));
    const Bytes jpg = jpegBytes(16, 8);
    struct Case {
        const char* name;
        Bytes bytes;
        // Both limits are inclusive: 40 x 30 passes with a side of 40 and a budget of 1200, and
        // fails at 39 or 1199. The 4096 x 4096 head meets its side limit but claims 16777216
        // pixels; having no image data, it must be refused for its size before decoding is tried.
        int maxSide;
        long maxPixels;
        const char* errorHas;  // nullptr: decodes
    } cases[] = {
        {"a PNG", png, 4096, 1 << 20, nullptr},
        {"a PNG at the pixel budget", png, 40, 1200, nullptr},
        {"a PNG past the pixel budget", png, 4096, 1199, "more than 1199 in all"},
        {"a PNG wider than allowed", png, 39, 1 << 20, "40 x 30 pixels, more than 39 x 39"},
        {"a PNG taller than allowed", pngBytes(30, 40), 39, 1 << 20, "30 x 40 pixels, more than 39 x 39"},
        {"a header claiming 4096 x 4096", pngHead(4096, 4096), 4096, 1 << 20, "more than 1048576 in all"},
        {"a JPEG", jpg, 4096, 1 << 20, nullptr},
        {"a PNG cut short", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) / 2), 4096,
         1 << 20, "does not decode"},
        {"a JPEG cut after its header", Bytes(jpg.begin(), jpg.begin() + 200), 4096, 1 << 20,
         "does not decode"},
        {"a header alone", jpeg({{0xc0, frame(64, 32)}}), 4096, 1 << 20, "does not decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        TexturePtr t = decodePicture(c.bytes, c.maxSide, c.maxPixels, error);
        if (!c.errorHas) {
            ASSERT_TRUE(t) << error;
            std::string ignored;
            auto h = readPictureHeader(c.bytes, ignored);
            EXPECT_EQ(t->width(), h->width);
            EXPECT_EQ(t->height(), h->height);
            // Four bytes a pixel whatever the source, so the 16 x 8 JPEG, which has no alpha,
            // still gives 512.
            EXPECT_EQ(t->pixels().size(), static_cast<std::size_t>(h->width * h->height * 4));
        } else {
            EXPECT_FALSE(t);
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        }
    }
    std::string error;
    // PNG is lossless, so exact values can be expected: red first, alpha fourth.
    TexturePtr red = decodePicture(png, 4096, 1 << 20, error);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->pixels()[0], 255);
    EXPECT_EQ(red->pixels()[1], 0);
    EXPECT_EQ(red->pixels()[3], 255);
}

}  // namespace
}  // namespace ls::test
