#pragma once
// One HTTP GET through the browser's own fetch (the WebAssembly build's stand-in for libcurl).
// The browser delivers its events between frames on the main thread, so the flags below change
// only between frames. Built in the browser build only.

#include <cstddef>
#include <memory>
#include <string>

namespace ls {

class BrowserFetch {
public:
    struct Limits {
        double timeoutSeconds = 20;      // the whole transfer
        std::size_t maxBytes = 4 << 20;  // a larger body is an error
    };

    // Starts at once; an address that is not http or https fails at once.
    BrowserFetch(const std::string& url, Limits limits);
    // Cancels a transfer still running; no callback reaches this object afterwards.
    ~BrowserFetch();
    BrowserFetch(const BrowserFetch&) = delete;
    BrowserFetch& operator=(const BrowserFetch&) = delete;

    bool isDone() const { return done_; }
    // 0..1; 1 when done. Unknown totals report 0 until the end.
    float progress() const { return progress_; }
    // Empty on success (status 2xx).
    const std::string& error() const { return error_; }
    int status() const { return status_; }
    const std::string& body() const { return body_; }

    struct Handle;

private:
    void fail(std::string why);
    Handle* handle_ = nullptr;
    Limits limits_;
    bool done_ = false;
    float progress_ = 0;
    int status_ = 0;
    std::string error_, body_;
    double started_ = 0;

    friend struct FetchCallbacks;
};

}  // namespace ls
