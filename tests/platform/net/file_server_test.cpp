/*
 * Checks a small file server that offers one folder on the loopback address: which request paths
 * it maps to files, what types it reports and when it lets connections go. The fixture lays out a
 * real folder with files to serve and others that must stay out of reach. Path rules are tested
 * directly through resolve(), the rest over real sockets. Two helpers open raw connections and
 * read until the server closes them, since an HTTP client would hide that moment.
 */
#include "platform/net/file_server.h"

#include <gtest/gtest.h>

#include "platform/net/http_fixture.h"

namespace ls::test {
namespace {

namespace fs = std::filesystem;

// A served folder inside a folder of this process's own, next to a file it must not serve.
struct FileServerTest : testing::Test {
    // The process id keeps test processes that run at the same time out of one another's folders.
    fs::path root = fs::path(testing::TempDir()) / ("lodestone_served_" + std::to_string(getpid()));
    // Built from root, so it must be declared after it: members are initialised in the order of
    // their declaration.
    fs::path dir = root / "served";

    void SetUp() override {
        fs::create_directories(dir / "feeds");
        for (const char* name : {"feeds/a.xml", "feeds/qz-icon_2.xml", "p.png", "p.jpg", "p.jpeg", "p.json",
                                 "p.txt", "p.bin", "P.XML"})
            std::ofstream(dir / name) << "<games/>";
        std::ofstream(dir / ".secret") << "x";
        std::ofstream(root / "outside.txt") << "x";
        std::error_code ec;
        // With an error code the call does not throw. Where links cannot be made, /link.txt is
        // just a missing file, and its case still expects an empty result.
        fs::create_symlink(root / "outside.txt", dir / "link.txt", ec);
        // A real file whose request path is longer than the server takes.
        fs::create_directories(dir / deep);
        std::ofstream(dir / deep / "a.xml") << "<games/>";
    }
    // 200 + 1 + 200 + 1 + 200 = 602 characters, split into folders because file systems commonly
    // limit a single name to 255 bytes. It is set before SetUp() runs, although it is declared
    // below it.
    const std::string deep =
        std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f');
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Returns a connected socket that the caller must close, or -1 after closing it itself.
int connectTo(const char* address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes the connection, waiting at most `seconds`.
std::string readUntilClosed(int fd, double seconds) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms so that the deadline is looked at again even when nothing
        // arrives.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means that the server closed the connection and a negative value that it broke;
        // both count as closed.
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
    // The marker tells callers that time ran out first, whatever had been received by then.
    return out + "<still open>";
}

TEST_F(FileServerTest, ResolvesPlainPathsInsideItsFolderOnly) {
    for (const char* ok : {"/feeds/a.xml", "/feeds/qz-icon_2.xml", "/p.png"})
        EXPECT_FALSE(FileServer::resolve(dir, ok).empty()) << ok;
    // A path of 512 characters is the longest taken.
    const std::string twoLevels = deep.substr(0, 401);
    // The two folder names and the slash between them take 401 characters, so the last name gets
    // 512 - 401 - 2 = 109, the 2 being the slashes around the folders.
    const std::string longest = "/" + twoLevels + "/" + std::string(512 - twoLevels.size() - 2, 'g');
    // The leading slash is cut off because joining an absolute path to dir would replace dir.
    std::ofstream(dir / longest.substr(1)) << "x";
    EXPECT_EQ(longest.size(), 512u);
    EXPECT_FALSE(FileServer::resolve(dir, longest).empty());
    // One character too long with its slash, 513 in all. The last entry of the list below is too
    // long as well, but names a file that exists, so its length alone must refuse it.
    const std::string longName = "/" + std::string(512, 'a');
    for (const std::string& bad :
         {std::string("/../outside.txt"), std::string("/feeds/../../outside.txt"), std::string("/.secret"),
          std::string("/feeds"), std::string("/"), std::string(""), std::string("feeds/a.xml"),
          std::string("./feeds/a.xml"), std::string("/feeds//a.xml"), std::string("/feeds/a.xml\\.."),
          std::string("/%2e%2e/outside.txt"), std::string("/link.txt"), std::string("/feeds/a b.xml"),
          std::string("/nothing.xml"), longName, std::string("xp.png"), "/" + deep + "/a.xml"})
        EXPECT_TRUE(FileServer::resolve(dir, bad).empty()) << bad;
}

TEST_F(FileServerTest, ServesFilesWithTheirTypes) {
    FileServer server(dir);
    ASSERT_TRUE(server.running());
    EXPECT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(server.port()));
    httplib::Client client("127.0.0.1", server.port());
    // /P.XML is there to show that extensions are matched by exact case: it gets the general
    // binary type.
    struct Case {
        const char* path;
        int status;
        const char* type;
    } cases[] = {
        {"/feeds/a.xml", 200, "application/xml; charset=utf-8"},
        {"/feeds/qz-icon_2.xml", 200, "application/xml; charset=utf-8"},
        {"/p.png", 200, "image/png"},
        {"/p.jpg", 200, "image/jpeg"},
        {"/p.jpeg", 200, "image/jpeg"},
        {"/p.json", 200, "application/json"},
        {"/p.txt", 200, "text/plain; charset=utf-8"},
        {"/p.bin", 200, "application/octet-stream"},
        {"/P.XML", 200, "application/octet-stream"},
        {"/feeds/../../outside.txt", 404, "text/plain"},
        {"/.secret", 404, "text/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = client.Get(c.path);
        // Stops the test when no answer came, since res is dereferenced next.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        if (c.status == 200) {
            EXPECT_EQ(res->body, "<games/>");
        }
    }
}

TEST_F(FileServerTest, ListensOnLoopbackOnlyAndSaysWhenItCannot) {
    FileServer server(dir);
    ASSERT_TRUE(server.running());
    // 127.0.0.2 reaches this machine too, but not a server bound to 127.0.0.1 alone.
    const int other = connectTo("127.0.0.2", server.port());
    EXPECT_LT(other, 0) << "the server listens beyond 127.0.0.1";
    if (other >= 0) ::close(other);
    // The port is already in use by the first server, so this one must report that it is not
    // running and give -1 as its port.
    FileServer taken(dir, server.port());
    EXPECT_FALSE(taken.running());
    EXPECT_EQ(taken.port(), -1);
}

// Connections that send nothing, or stay after their answers, let go of the server's workers.
TEST_F(FileServerTest, IdleConnectionsCannotTieItUp) {
    FileServer server(dir);
    ASSERT_TRUE(server.running());
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        // The 27 bytes are the request line without the blank line that would end the headers, so
        // the server keeps waiting for more. MSG_NOSIGNAL turns a write to a closed connection
        // into an error in place of a signal that would end the process.
        if (i % 2) ::send(fd, "GET /feeds/a.xml HTTP/1.1\r\n", 27, MSG_NOSIGNAL);  // a request cut short
        idle.push_back(fd);
    }
    // Within the game's own feed time-out, with time to spare.
    Engine engine;
    engine.system<HttpClient>().limits.totalTimeoutMs = 7000;
    auto d = engine.system<HttpClient>().get(server.address() + "/feeds/a.xml", Download::Kind::Text);
    // The loop ends at the latest with the total time-out, which finishes the download with an
    // error.
    while (!d->isDone()) {
        engine.advanceFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(d->error(), "");
    EXPECT_EQ(d->text(), "<games/>");
    // The last socket has index 39, an odd number, so it is one of those with a request cut short.
    EXPECT_EQ(readUntilClosed(idle.back(), 4).find("<still open>"), std::string::npos);
    for (int fd : idle) ::close(fd);

    // A kept-alive connection serves a bounded number of requests, then is closed.
    const int fd = connectTo("127.0.0.1", server.port());
    const std::string request = "GET /feeds/a.xml HTTP/1.1\r\nHost: x\r\n\r\n";
    int served = 0;
    // Asks more often than the server should allow, so that the limit and not the loop decides the
    // count.
    for (int i = 0; i < 12; ++i) {
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) break;
        std::string answer;
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        // An answer may come in pieces, so reading goes on until the body is seen, the connection
        // closes or 2 seconds pass without data.
        while (answer.find("<games/>") == std::string::npos && ::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
        // No complete answer means that the server is done with this connection, and the request
        // is not counted.
        if (answer.find("<games/>") == std::string::npos) break;
        ++served;
    }
    EXPECT_EQ(served, 5);
    EXPECT_EQ(readUntilClosed(fd, 4).find("<still open>"), std::string::npos);
    ::close(fd);

    // One that asks once and then sits idle is closed too.
    const int quiet = connectTo("127.0.0.1", server.port());
    ::send(quiet, request.data(), request.size(), MSG_NOSIGNAL);
    // Returns early when the server closes; if it still holds the idle connection after 4 seconds,
    // the text ends with the marker.
    const std::string one = readUntilClosed(quiet, 4);
    ::close(quiet);
    EXPECT_NE(one.find("HTTP/1.1 200"), std::string::npos);
    EXPECT_EQ(one.find("<still open>"), std::string::npos);
}

}  // namespace
}  // namespace ls::test
