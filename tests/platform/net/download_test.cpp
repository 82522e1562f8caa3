/*
 * Checks the HTTP client, the picture and text decoders and the file server through what a caller
 * can observe. The download tests set the server's answers first, then call fetch(), which starts
 * a transfer and runs frames until none is in flight, so the finished download can be read at
 * once. The header, body text and path tests need no engine and hand bytes or paths straight to
 * the functions.
 */
#include "platform/net/download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/net/file_server.h"
#include "platform/net/http_fixture.h"
#include "platform/net/picture.h"

namespace ls::test {
namespace {

struct DownloadTest : FeedFixture {
    // settle() reports a timeout but returns only from itself, so isDone() is checked again here
    // before callers read the result. It is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::shared_ptr<Download> fetch(const std::string& path, Download::Kind kind = Download::Kind::Text) {
        auto d = engine.system<HttpClient>().get(server.url(path), kind);
        settle();
        EXPECT_TRUE(d->isDone());
        return d;
    }
};

TEST_F(DownloadTest, TextArrivesWhole) {
    server.setXml("/a.xml", "<games/>");
    auto d = fetch("/a.xml");
    EXPECT_EQ(d->error(), "");
    EXPECT_EQ(d->text(), "<games/>");
    EXPECT_EQ(d->progress(), 1.0f);
    EXPECT_EQ(d->status(), 200);
}

TEST_F(DownloadTest, PictureDecodesToRgba) {
    auto d = fetch("/pics/3.png", Download::Kind::Picture);
    ASSERT_EQ(d->error(), "");
    ASSERT_TRUE(d->texture());
    // The fixture serves picture k as 10 + k pixels wide and 4 high, so picture 3 is 13 x 4, with
    // four bytes a pixel: 208 bytes.
    EXPECT_EQ(d->texture()->width(), 13);
    EXPECT_EQ(d->texture()->height(), 4);
    EXPECT_EQ(d->texture()->pixels().size(), 13u * 4u * 4u);
}

// Every way a server can fail us ends as a finished download with an error, never a hang.
TEST_F(DownloadTest, HostileAnswersEndAsErrors) {
    // Below the fixture's 4000 ms, so the endless answer ends well inside the 10 seconds settle()
    // waits.
    engine.system<HttpClient>().limits.totalTimeoutMs = 1500;
    engine.system<HttpClient>().limits.maxBytes = 64 * 1024;
    std::vector<std::uint8_t> huge = pngBytes(4, 4);
    // A real PNG signature and IHDR claiming 60000 x 60000, then nothing worth decoding.
    std::vector<std::uint8_t> claims(huge.begin(), huge.begin() + 33);
    // Bytes 16 to 19 hold the PNG width and 20 to 23 the height, high byte first: 0xea60 is 60000.
    // The 33 bytes kept are the 8-byte signature and the 25-byte IHDR chunk.
    for (int i : {16, 20}) claims[i] = 0, claims[i + 1] = 0, claims[i + 2] = 0xea, claims[i + 3] = 0x60;
    server.set("/404", {404, "gone"});
    server.set("/500", {500, "broken"});
    server.set("/loop", {302, "", "text/plain", "/loop"});
    server.set("/big", {200, std::string(100 * 1024, 'x')});
    server.set("/drip", {200, "", "", "", true});
    // The content type claims a PNG, so the rejection has to come from the bytes.
    server.set("/text.png", {200, "<html>not a picture</html>", "image/png"});
    server.setPicture("/claims.png", claims);
    struct Case {
        const char* path;
        Download::Kind kind;
        const char* errorHas;
    } cases[] = {
        {"/404", Download::Kind::Text, "404"},
        {"/500", Download::Kind::Text, "500"},
        {"/loop", Download::Kind::Text, "edirect"},
        {"/big", Download::Kind::Text, "larger than 65536 bytes"},
        {"/drip", Download::Kind::Text, "timed out"},
        {"/text.png", Download::Kind::Picture, "not a PNG or JPEG"},
        {"/claims.png", Download::Kind::Picture, "60000 x 60000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto d = fetch(c.path, c.kind);
        EXPECT_NE(d->error().find(c.errorHas), std::string::npos) << d->error();
        EXPECT_LT(d->progress(), 1.0f);
        EXPECT_FALSE(d->texture());
    }
    EXPECT_LE(server.hits("/loop"), 6) << "at most 5 redirects are followed";
}

TEST_F(DownloadTest, OnlyHttpAddressesAreFetched) {
    for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "/truminstudioads/a.xml"}) {
        auto d = engine.system<HttpClient>().get(url, Download::Kind::Text);
        // No frame has run since get(), so an address that is refused must be finished on return.
        EXPECT_TRUE(d->isDone()) << url;
        EXPECT_FALSE(d->error().empty()) << url;
    }
    EXPECT_EQ(engine.system<HttpClient>().inFlight(), 0u);
}

// A routine of a destroyed component holds the last reference: the transfer goes with it.
TEST_F(DownloadTest, DestroyedOwnerCancelsItsDownload) {
    server.set("/drip", {200, "", "", "", true});
    struct Waiter : Component {
        std::string url;
        bool resumed = false;
        void start() override { startCoroutine(wait()); }
        // The download lives in this routine's frame, so destroying the component has to destroy
        // the frame to release it.
        Routine wait() {
            auto d = Download::getText(url);
            co_await *d;
            resumed = true;
        }
    };
    engine.buildScene(
        [&](Engine& e) { e.createObject("W").addComponent<Waiter>()->url = server.url("/drip"); });
    engine.advanceFrame();
    ASSERT_EQ(engine.system<HttpClient>().inFlight(), 1u);
    engine.destroy(engine.find("W"));
    // destroy() takes effect at the end of a frame, so one more frame must pass before the count
    // drops.
    engine.advanceFrame();
    EXPECT_EQ(engine.system<HttpClient>().inFlight(), 0u);
}

TEST(PictureHeader, SizeIsReadBeforeAnyDecoding) {
    std::vector<std::uint8_t> png = pngBytes(5, 3);
    // SOI, an APP0 segment, then a baseline frame of 64 x 32.
    std::vector<std::uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 4,  'J', 'F', 0xff,
                                      0xc0, 0,    17,   8,    0, 32, 0,   64,  3};
    // The PNG cut at 20 bytes has its width but not its height; the JPEG cut at 12 ends after the
    // frame's length field. A JPEG frame gives height before width: 0, 32, then 0, 64.
    struct Case {
        std::vector<std::uint8_t> bytes;
        int width, height;  // 0: rejected
    } cases[] = {
        {png, 5, 3},
        {jpeg, 64, 32},
        {std::vector<std::uint8_t>(png.begin(), png.begin() + 20), 0, 0},
        {std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 12), 0, 0},
        {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto h = readPictureHeader(c.bytes, error);
        EXPECT_EQ(h ? h->width : 0, c.width) << error;
        EXPECT_EQ(h ? h->height : 0, c.height) << error;
        EXPECT_EQ(error.empty(), h.has_value());
    }
    std::string error;
    EXPECT_FALSE(decodePicture(jpeg, 4096, error)) << "a header alone does not decode";
    EXPECT_FALSE(error.empty());
}

TEST(BodyText, DecodedAsUtf8) {
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // Byte order marks are dropped. 0xff 0xfe marks UTF-16 with the low byte first, so 0xe9 0 is
    // U+00E9, written as c3 a9. Each broken byte becomes U+FFFD, ef bf bd. The literals are split
    // because a hex escape would take the following b as one more digit.
    struct Case {
        std::vector<std::uint8_t> body;
        std::string text;
    } cases[] = {
        {bytes("plain"), "plain"},
        {bytes("\xef\xbb\xbf<a/>"), "<a/>"},
        {{0xff, 0xfe, '<', 0, 'a', 0, 0xe9, 0, '/', 0, '>', 0}, "<a\xc3\xa9/>"},
        {{0xfe, 0xff, 0, '<', 0, 'b', 0, '>'}, "<b>"},
        {bytes("a\xff"
               "b\xc3"),
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyToUtf8(c.body), c.text);
}

TEST(FileServer, ServesItsFolderAndNothingElse) {
    // The served folder sits inside a folder of this process's own, next to a file it must not serve.
    const std::filesystem::path root =
        std::filesystem::path(testing::TempDir()) / ("lodestone_served_" + std::to_string(getpid()));
    const std::filesystem::path dir = root / "served";
    std::filesystem::create_directories(dir / "feeds");
    std::ofstream(dir / "feeds" / "a.xml") << "<games/>";
    std::ofstream(dir / ".secret") << "x";
    std::ofstream(root / "outside.txt") << "x";
    std::error_code ec;
    // With an error code, a system that refuses symlinks does not throw; link.txt is then simply
    // missing and must still resolve to nothing.
    std::filesystem::create_symlink(root / "outside.txt", dir / "link.txt", ec);
    for (const char* ok : {"/feeds/a.xml"}) EXPECT_FALSE(FileServer::resolve(dir, ok).empty()) << ok;
    for (const char* bad :
         {"/../outside.txt", "/feeds/../../outside.txt", "/.secret", "/feeds", "/", "", "feeds/a.xml",
          "/feeds//a.xml", "/feeds/a.xml\\..", "/%2e%2e/outside.txt", "/link.txt"})
        EXPECT_TRUE(FileServer::resolve(dir, bad).empty()) << bad;

    FileServer server(dir);
    ASSERT_TRUE(server.running());
    httplib::Client client("127.0.0.1", server.port());
    auto good = client.Get("/feeds/a.xml");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(good->body, "<games/>");
    auto bad = client.Get("/feeds/../../outside.txt");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 404);
    std::filesystem::remove_all(root, ec);
}

}  // namespace
}  // namespace ls::test
