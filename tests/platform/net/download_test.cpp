/*
 * Runs real transfers against local servers and checks how a download ends: with text, with a
 * decoded picture, or finished with an error. A test sets the server's answers and the client's
 * limits, starts a request, then steps engine frames until nothing is in flight, because transfers
 * move on only as frames run and real time passes. The raw TCP servers stand in where an answer
 * must stop halfway or not come at all. The last part needs no network for most of its cases: it
 * checks how body bytes become UTF-8 under a given charset.
 */
#include "platform/net/download.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <vector>

#include "platform/net/http_fixture.h"
#include "platform/net/picture.h"

namespace ls::test {
namespace {

struct DownloadTest : FeedFixture {
    // Starts a request and runs frames until it has ended, so callers can read the result
    // directly. The fixture's total time-out of 4 seconds is shorter than the 10 that settle()
    // waits, so a stalled transfer ends as an error before the wait gives up.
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
    // The fixture makes picture k 10 + k pixels wide and 4 high, so picture 3 is 13 x 4, and four
    // bytes a pixel give 208 bytes.
    EXPECT_EQ(d->texture()->width(), 13);
    EXPECT_EQ(d->texture()->height(), 4);
    EXPECT_EQ(d->texture()->pixels().size(), 13u * 4u * 4u);
}

// Every way a server can fail us ends as a finished download with an error, never a hang.
TEST_F(DownloadTest, HostileAnswersEndAsErrors) {
    // Below the fixture's 4 seconds, so the body that drips one byte a second is cut off soon.
    engine.system<HttpClient>().limits.totalTimeoutMs = 1500;
    // 64 * 1024 is 65536, the number expected in the error text below; the 100 KiB body goes past
    // it.
    engine.system<HttpClient>().limits.maxBytes = 64 * 1024;
    std::vector<std::uint8_t> huge = pngBytes(4, 4);
    // A real PNG signature and IHDR claiming 60000 x 60000, then nothing worth decoding.
    std::vector<std::uint8_t> claims(huge.begin(), huge.begin() + 33);
    // A PNG holds its width at byte 16 and its height at byte 20, each as four bytes with the
    // highest first. 0x0000ea60 is 60000. The 33 bytes kept are the 8 of the signature and the 25
    // of the IHDR chunk.
    for (int i : {16, 20}) claims[i] = 0, claims[i + 1] = 0, claims[i + 2] = 0xea, claims[i + 3] = 0x60;
    server.set("/404", {404, "gone"});
    server.set("/500", {500, "broken"});
    server.set("/loop", {302, "", "text/plain", "/loop"});
    server.set("/big", {200, std::string(100 * 1024, 'x')});
    server.set("/drip", {200, "", "", "", true});
    server.set("/text.png", {200, "<html>not a picture</html>", "image/png"});
    server.setPicture("/claims.png", claims);
    struct Case {
        const char* path;
        Download::Kind kind;
        // A piece of the expected error. "edirect" leaves out the first letter so that it matches
        // with either a capital or a small r.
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
        // Progress of 1 is kept for success, so a failed download stays below it even when its
        // whole body came in.
        EXPECT_LT(d->progress(), 1.0f);
        EXPECT_FALSE(d->texture());
    }
    // The first request plus five redirects makes six hits.
    EXPECT_LE(server.hits("/loop"), 6) << "at most 5 redirects are followed";
}

TEST_F(DownloadTest, CapsStatusesAndRedirects) {
    auto& limits = engine.system<HttpClient>().limits;
    // The cap is inclusive: a body of 1000 bytes passes and one of 1001 fails.
    limits.maxBytes = 1000;
    server.set("/cap", {200, std::string(1000, 'x')});
    server.set("/over", {200, std::string(1001, 'x')});
    server.set("/399", {399, "odd"});
    server.set("/400", {400, "bad"});
    server.set("/300", {300, "choose"});
    server.set("/304", {304, ""});
    server.set("/to-cap", {302, "", "text/plain", "/cap"});
    server.set("/to-file", {302, "", "text/plain", "file:///etc/passwd"});
    // Builds a chain in which /hop1 leads to /hop2 and so on up to /hop7. Starting at /hop1 takes
    // six redirects and fails; starting at /hop2 takes five and arrives.
    for (int i = 1; i <= 6; ++i)
        server.set("/hop" + std::to_string(i), {301, "", "text/plain", "/hop" + std::to_string(i + 1)});
    // Seven bytes, the size the /hop2 case expects.
    server.set("/hop7", {200, "arrived"});
    server.set("/hop2", {301, "", "text/plain", "/hop3"});
    struct Case {
        const char* path;
        const char* errorHas;  // nullptr: success
        // Compared for successes alone; the failing rows leave it at 0.
        std::size_t bytes;
    } cases[] = {
        {"/cap", nullptr, 1000},
        {"/over", "larger than 1000 bytes", 0},
        {"/399", "399 without a usable redirect", 0},
        {"/400", "HTTP status 400", 0},
        {"/300", "300 without a usable redirect", 0},
        {"/304", "304 without a usable redirect", 0},
        {"/to-cap", nullptr, 1000},
        {"/to-file", "", 0},
        {"/hop2", nullptr, 7},    // five redirects
        {"/hop1", "edirect", 0},  // six
    };
    // Pins the whole message once, as the loop below looks for a part of it.
    EXPECT_EQ(fetch("/400")->error(), "HTTP status 400");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto d = fetch(c.path);
        if (!c.errorHas) {
            EXPECT_EQ(d->error(), "");
            EXPECT_EQ(d->bytes().size(), c.bytes);
            EXPECT_EQ(d->progress(), 1.0f);
        } else {
            EXPECT_NE(d->error(), "");
            EXPECT_NE(d->error().find(c.errorHas), std::string::npos) << d->error();
            EXPECT_LT(d->progress(), 1.0f);
        }
    }
}

TEST_F(DownloadTest, TheSchemeIsCheckedInAnyCase) {
    server.setXml("/a.xml", "<games/>");
    const std::string hostAndPath = server.url("/a.xml").substr(4);  // "://127.0.0.1:<port>/a.xml"
    auto upper = engine.system<HttpClient>().get("HTTP" + hostAndPath, Download::Kind::Text);
    // An https address reaches the server (which speaks no TLS) instead of being refused outright.
    auto secure = engine.system<HttpClient>().get("hTTpS" + hostAndPath, Download::Kind::Text);
    // An address refused for its scheme is already finished when get() returns, so being
    // unfinished here shows that both spellings were accepted.
    EXPECT_FALSE(upper->isDone());
    EXPECT_FALSE(secure->isDone());
    settle();
    EXPECT_EQ(upper->text(), "<games/>");
    EXPECT_NE(secure->error(), "");
    // The https request must fail, but for another reason than its scheme.
    EXPECT_EQ(secure->error().find("not an http or https address"), std::string::npos) << secure->error();
}

TEST_F(DownloadTest, ProgressRisesWithTheBodyAndReachesOneOnlyAtTheEnd) {
    // The header promises ten bytes and five are sent, so progress should stop at 5 / 10 = 0.5
    // until the rest is pushed.
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Type: text/plain\r\n\r\n12345");
    auto d = engine.system<HttpClient>().get(raw.url(), Download::Kind::Text);
    // A deadline for the loop, so that a transfer that makes no progress fails the checks below
    // and does not hang the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (d->progress() == 0 && std::chrono::steady_clock::now() < until) {
        engine.advanceFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FLOAT_EQ(d->progress(), 0.5f);
    // Half the body is in and the connection is still open, so the download must go on waiting.
    EXPECT_FALSE(d->isDone());
    raw.push("67890");
    settle();
    EXPECT_EQ(d->error(), "");
    EXPECT_EQ(d->text(), "1234567890");
    EXPECT_EQ(d->progress(), 1.0f);
}

TEST_F(DownloadTest, TimeOutsAndDeclaredSizesEndATransferEarly) {
    auto& limits = engine.system<HttpClient>().limits;
    limits.maxBytes = 1000;
    // Kept far below the total time-out, so that the elapsed time tells which of the two limits
    // ended a transfer.
    limits.connectTimeoutMs = 300;
    limits.totalTimeoutMs = 8000;
    // Declares more than the cap, then sends nothing: refused on the header, not at the time-out.
    RawServer declares("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    // Accepts the connection but sends nothing; used after the loop, where the total time-out is
    // the one under test.
    RawServer silent("");
    // Does not accept, and its queue is filled, so a connect to it hangs.
    RawServer deaf("", false);
    struct Case {
        std::string url;
        std::vector<const char*> errorHasOneOf;
    } cases[] = {
        {declares.url(), {"larger than 1000 bytes"}},
        // The connect time-out, not the total one; the reported milliseconds drift under load, and
        // curl words it either way depending on which of its timers sees the time-out first.
        {deaf.url(), {"Failed to connect", "Connection timeout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto start = std::chrono::steady_clock::now();
        auto d = engine.system<HttpClient>().get(c.url, Download::Kind::Text);
        // Waits up to 10 seconds, longer than the total time-out of 8, so a transfer that runs to
        // that limit is still seen to end and is caught by the elapsed-time check.
        settle();
        EXPECT_TRUE(std::any_of(c.errorHasOneOf.begin(), c.errorHasOneOf.end(), [&](const char* has) {
            return d->error().find(has) != std::string::npos;
        })) << d->error();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(limits.totalTimeoutMs))
            << "ended by the total time-out";
    }
    // limits is a reference to the client's own, so the new value holds for the request started
    // next.
    limits.totalTimeoutMs = 400;
    auto d = engine.system<HttpClient>().get(silent.url(), Download::Kind::Text);
    settle();
    EXPECT_NE(d->error().find("Operation timed out after"), std::string::npos) << d->error();
}

TEST_F(DownloadTest, AFailedPictureIsNotDecoded) {
    // The body is a valid PNG on purpose: the status alone must keep it from being decoded.
    server.set("/gone.png",
               {404, std::string(reinterpret_cast<const char*>(pngBytes(4, 4).data()), pngBytes(4, 4).size()),
                "image/png"});
    auto d = fetch("/gone.png", Download::Kind::Picture);
    EXPECT_EQ(d->error(), "HTTP status 404");
    EXPECT_FALSE(d->texture());
}

// One address is fetched once at a time, and only a few pictures download at once.
TEST_F(DownloadTest, PicturesOfOneAddressShareATransferAndFewRunAtOnce) {
    auto& http = engine.system<HttpClient>();
    // The first two requests share one transfer and the third is the second transfer, which fills
    // the limit; the request for picture 3 is then one too many.
    http.limits.maxPicturesInFlight = 2;
    auto a = Download::getPicture(server.url("/pics/1.png"));
    auto b = Download::getPicture(server.url("/pics/1.png"));
    auto c = Download::getPicture(server.url("/pics/2.png"));
    auto refused = Download::getPicture(server.url("/pics/3.png"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Refused on the spot, before a frame has run, and the server sees no request for it.
    EXPECT_TRUE(refused->isDone());
    EXPECT_NE(refused->error().find("more than 2 pictures"), std::string::npos) << refused->error();
    settle();
    EXPECT_TRUE(a->texture());
    EXPECT_TRUE(c->texture());
    EXPECT_EQ(server.hits("/pics/1.png"), 1);
    EXPECT_EQ(server.hits("/pics/3.png"), 0);
    // Once finished, the address is fetched afresh.
    auto again = Download::getPicture(server.url("/pics/1.png"));
    // Sharing lasts as long as the transfer does: a new request gets a new download and a second
    // hit on the server.
    EXPECT_NE(again, a);
    settle();
    EXPECT_EQ(server.hits("/pics/1.png"), 2);
}

TEST_F(DownloadTest, OnlyHttpAddressesAreFetched) {
    // Covers an empty address, other schemes, a bare path, missing slashes, a longer scheme that
    // begins with http, and a leading space.
    for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "/truminstudioads/a.xml",
                            "http:/x", "https:x", "httpx://127.0.0.1/", " http://127.0.0.1/"}) {
        auto d = engine.system<HttpClient>().get(url, Download::Kind::Text);
        // No frame is run, so the refusal must come from get() itself.
        EXPECT_TRUE(d->isDone()) << url;
        EXPECT_FALSE(d->error().empty()) << url;
    }
    EXPECT_EQ(engine.system<HttpClient>().inFlight(), 0u);
}

// A routine of a destroyed component holds the last reference: the transfer goes with it.
TEST_F(DownloadTest, DestroyedOwnerCancelsItsDownload) {
    // This answer goes on without end, so the transfer cannot have completed by itself when the
    // count drops to 0.
    server.set("/drip", {200, "", "", "", true});
    struct Waiter : Component {
        std::string url;
        bool resumed = false;
        void start() override { startCoroutine(wait()); }
        Routine wait() {
            // The download is held by a local of the coroutine, so it lives as long as the
            // suspended routine does.
            auto d = Download::getText(url);
            co_await *d;
            resumed = true;
        }
    };
    // The address is set while the scene is being built, since start() launches the routine that
    // reads it.
    engine.buildScene(
        [&](Engine& e) { e.createObject("W").addComponent<Waiter>()->url = server.url("/drip"); });
    engine.advanceFrame();
    ASSERT_EQ(engine.system<HttpClient>().inFlight(), 1u);
    engine.destroy(engine.find("W"));
    // The frame after destroy() lets the component go, and its routine and download with it.
    engine.advanceFrame();
    EXPECT_EQ(engine.system<HttpClient>().inFlight(), 0u);
}

TEST(BodyText, DecodedFromTheCharsetTheServerNames) {
    // A string literal passed here ends at its first zero byte, which is why the UTF-16 bodies
    // below are written as lists of bytes.
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    struct Case {
        const char* charset;
        // Some literals are split in two because a hex escape takes in all the hex digits that
        // follow: \xff directly before b would swallow the b.
        std::vector<std::uint8_t> body;
        // The expected UTF-8. A malformed sequence turns into U+FFFD, written ef bf bd, and the
        // rest of the text is kept. An unknown charset is read as UTF-8, and plain utf-16 without
        // a byte-order mark as big-endian.
        std::string text;
    } cases[] = {
        {"", bytes("plain"), "plain"},
        {"", bytes("Caf\xc3\xa9"), "Caf\xc3\xa9"},
        {"", bytes("\xef\xbb\xbf<a/>"), "<a/>"},
        {"",
         bytes("a\xff"
               "b\xc3"),
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"},
        {"", bytes("Caf\xe9"), "Caf\xef\xbf\xbd"},
        {"utf-8", bytes("Caf\xe9"), "Caf\xef\xbf\xbd"},
        {"no-such-charset", bytes("Caf\xc3\xa9"), "Caf\xc3\xa9"},
        {"iso-8859-1", bytes("Caf\xe9 \x80\xff"), "Caf\xc3\xa9 \xc2\x80\xc3\xbf"},
        {"latin1", bytes("\xe9"), "\xc3\xa9"},
        {"windows-1252", bytes("\x80\x81\x9f\xe9"), "\xe2\x82\xac\xc2\x81\xc5\xb8\xc3\xa9"},
        {"cp1252", bytes("\x85"), "\xe2\x80\xa6"},
        // A byte-order mark outranks the charset named.
        {"iso-8859-1", bytes("\xef\xbb\xbf\xc3\xa9"), "\xc3\xa9"},
        {"", {0xff, 0xfe, '<', 0, 'a', 0, 0xe9, 0, '/', 0, '>', 0}, "<a\xc3\xa9/>"},
        {"", {0xfe, 0xff, 0, '<', 0, 'b', 0, '>'}, "<b>"},
        {"utf-16le", {'h', 0, 0xe9, 0}, "h\xc3\xa9"},
        {"utf-16be", {0, 'h', 0, 0xe9}, "h\xc3\xa9"},
        {"utf-16", {0, 'h'}, "h"},
        {"utf-16", {0xff, 0xfe, 'h', 0}, "h"},
        // U+1F3AE as a surrogate pair, in both orders; then unpaired halves and a lone last byte.
        {"utf-16le", {0x3c, 0xd8, 0xae, 0xdf}, "\xf0\x9f\x8e\xae"},
        {"utf-16be",
         {0xd8, 0x3c, 0xdf, 0xae, 0, 'x'},
         "\xf0\x9f\x8e\xae"
         "x"},
        {"utf-16be",
         {0xd8, 0x3c, 0, 'x'},
         "\xef\xbf\xbd"
         "x"},
        {"utf-16be", {0xdf, 0xae, 0xd8, 0x3c}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"utf-16be", {0, 'x', 0}, "x\xef\xbf\xbd"},
    };
    // Byte 0x80 shows why the charset matters: iso-8859-1 gives U+0080 (c2 80), windows-1252 the
    // euro sign (e2 82 ac). For the surrogate pair d83c dfae the sum is 0x10000 + 0x3c * 0x400 +
    // 0x3ae = 0x1f3ae.
    for (const Case& c : cases) EXPECT_EQ(bodyToUtf8(c.body, c.charset), c.text) << c.charset;

    struct Type {
        const char* header;
        const char* charset;
    } types[] = {
        {"application/xml; charset=ISO-8859-1", "iso-8859-1"},
        {"text/xml;charset=\"Windows-1252\"", "windows-1252"},
        {"text/xml ; Charset = utf-16LE ; q=1", "utf-16le"},
        {"application/xml", ""},
        {"application/xml; name=charset", ""},
        {"", ""},
    };
    // The name comes back in lower case, without quotes or surrounding spaces, and stops at the
    // next semicolon. "name=charset" yields nothing, as charset is the value there and not the
    // parameter.
    for (const Type& t : types) EXPECT_EQ(charsetOf(t.header), t.charset) << t.header;
}

TEST_F(DownloadTest, TextHonoursTheServersCharset) {
    // The same letter is one byte here and two in the next answer; both must come out as the same
    // UTF-8 text.
    server.set("/latin.xml", {200, "<g>Caf\xe9</g>", "application/xml; charset=ISO-8859-1"});
    server.set("/plain.xml", {200, "<g>Caf\xc3\xa9</g>", "application/xml"});
    EXPECT_EQ(fetch("/latin.xml")->text(), "<g>Caf\xc3\xa9</g>");
    EXPECT_EQ(fetch("/plain.xml")->text(), "<g>Caf\xc3\xa9</g>");
}

}  // namespace
}  // namespace ls::test
