/*
 * Downloads one address into memory with Emscripten's fetch API. The constructor starts the
 * request, and the browser's callbacks later fill in the status, progress and either the body or
 * an error. The request finds its BrowserFetch through userData, and the object finds the request
 * through its handle. Both links are cut when the transfer finishes, so neither side follows a
 * dead pointer.
 */
#ifdef __EMSCRIPTEN__
#include "platform/net/browser_fetch.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>

namespace ls {

// The pointer is null once the request has been detached, which tells the destructor that there is
// nothing left to close.
struct BrowserFetch::Handle {
    emscripten_fetch_t* fetch = nullptr;
};

struct FetchCallbacks {
    // Null after detach() or the destructor has run; callbacks then return without touching
    // anything.
    static BrowserFetch* owner(emscripten_fetch_t* f) { return static_cast<BrowserFetch*>(f->userData); }

    // Closing from inside the browser's callback is not allowed; the next turn of the page's loop does it.
    static void closeLater(void* f) { emscripten_fetch_close(static_cast<emscripten_fetch_t*>(f)); }
    // Clears both links at once but closes later. Without the cleared handle, a destructor running
    // before that delayed close would close the same request twice.
    static void detach(BrowserFetch* self, emscripten_fetch_t* f) {
        f->userData = nullptr;
        if (self && self->handle_) self->handle_->fetch = nullptr;
        emscripten_async_call(closeLater, f, 0);
    }

    static void onSuccess(emscripten_fetch_t* f) {
        BrowserFetch* self = owner(f);
        if (!self) return;
        self->status_ = f->status;
        if (f->status >= 200 && f->status < 300) {
            // Checked again on the finished body, before it is copied.
            if (f->numBytes > self->limits_.maxBytes) {
                self->fail("the body is larger than " + std::to_string(self->limits_.maxBytes) + " bytes");
            } else {
                self->body_.assign(f->data, static_cast<std::size_t>(f->numBytes));
                self->progress_ = 1;
                self->done_ = true;
            }
        } else {
            self->fail("HTTP " + std::to_string(f->status) +
                       (f->statusText[0] ? std::string(" ") + f->statusText : ""));
        }
        detach(self, f);
    }

    static void onError(emscripten_fetch_t* f) {
        BrowserFetch* self = owner(f);
        if (!self) return;
        self->status_ = f->status;
        // Milliseconds to seconds. The comparison below allows 0.05 s of slack, so with a 30 s
        // limit a failure at 29.96 s is reported as a timeout.
        const double elapsed = (emscripten_get_now() - self->started_) / 1000.0;
        if (f->status >= 300 && f->status != 0xffff)
            self->fail("HTTP " + std::to_string(f->status) +
                       (f->statusText[0] ? std::string(" ") + f->statusText : ""));
        else if (elapsed + 0.05 >= self->limits_.timeoutSeconds)
            self->fail("timed out after " + std::to_string(static_cast<int>(self->limits_.timeoutSeconds)) +
                       " s");
        else
            self->fail("the browser could not fetch the address (network error or refused by its policy)");
        detach(self, f);
    }

    static void onProgress(emscripten_fetch_t* f) {
        BrowserFetch* self = owner(f);
        if (!self) return;
        const std::uint64_t loaded = f->dataOffset + f->numBytes;
        // Stops early, either on what has arrived or on the total size announced.
        if (loaded > self->limits_.maxBytes || f->totalBytes > self->limits_.maxBytes) {
            self->fail("the body is larger than " + std::to_string(self->limits_.maxBytes) + " bytes");
            detach(self, f);
            return;
        }
        // A total of zero gives no ratio, so progress keeps its last value.
        if (f->totalBytes > 0)
            self->progress_ = static_cast<float>(loaded) / static_cast<float>(f->totalBytes);
    }
};

BrowserFetch::BrowserFetch(const std::string& url, Limits limits) : limits_(limits) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        fail("only http and https addresses are fetched");
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(limits.timeoutSeconds * 1000);
    // The callbacks use this raw pointer, so the object must stay at the same address until the
    // request ends.
    attr.userData = this;
    attr.onsuccess = FetchCallbacks::onSuccess;
    attr.onerror = FetchCallbacks::onError;
    attr.onprogress = FetchCallbacks::onProgress;
    started_ = emscripten_get_now();
    handle_ = new Handle;
    handle_->fetch = emscripten_fetch(&attr, url.c_str());
    if (!handle_->fetch) fail("the browser could not start the download");
}

BrowserFetch::~BrowserFetch() {
    if (handle_ && handle_->fetch) {
        // Closing an unfinished request can call onError; with no owner set, it returns instead of
        // writing to an object being destroyed.
        handle_->fetch->userData = nullptr;
        emscripten_fetch_close(handle_->fetch);
    }
    delete handle_;
}

// A failure also sets done_ and full progress, so completion alone does not mean success. Any
// partial body is dropped.
void BrowserFetch::fail(std::string why) {
    error_ = std::move(why);
    body_.clear();
    progress_ = 1;
    done_ = true;
}

}  // namespace ls
#endif
