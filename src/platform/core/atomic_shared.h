#pragma once
// A shared pointer replaced in one atomic step. Where the standard library lacks
// std::atomic<std::shared_ptr> (the browser toolchain's), a small lock stands in for it.

#include <atomic>
#include <memory>
#include <mutex>

namespace ls {

template <class T>
class AtomicShared {
public:
    using Ptr = std::shared_ptr<T>;

#if defined(__cpp_lib_atomic_shared_ptr)
    Ptr load() const {
        return ptr_.load();
    }
    void store(Ptr p) {
        ptr_.store(std::move(p));
    }
    bool compare_exchange_weak(Ptr& expected, Ptr desired) {
        return ptr_.compare_exchange_weak(expected, std::move(desired));
    }

private:
    std::atomic<Ptr> ptr_;
#else
    Ptr load() const {
        std::lock_guard lock(mutex_);
        return ptr_;
    }
    void store(Ptr p) {
        std::lock_guard lock(mutex_);
        ptr_.swap(p);
    }
    bool compare_exchange_weak(Ptr& expected, Ptr desired) {
        std::lock_guard lock(mutex_);
        if (ptr_ == expected) {
            ptr_.swap(desired);
            return true;
        }
        expected = ptr_;
        return false;
    }

private:
    mutable std::mutex mutex_;
    Ptr ptr_;
#endif
};

}  // namespace ls
