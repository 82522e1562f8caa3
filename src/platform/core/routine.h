#pragma once
// Routines: C++20 coroutines owned by a component. A routine suspends on a wait and the engine
// resumes it in the frame's routine pass:
//   co_await WaitForSeconds{1.5f};        seconds of game time (frozen while the time scale is 0)
//   co_await WaitForSecondsRealtime{1};   seconds of real time
//   co_await NextFrame{};                 the next frame
//   co_await WaitUntil{[&] { return done; }};
//   co_await download;                    anything with `bool isDone() const`
//   co_await otherRoutine();              runs it to its end first
// An exception escaping a routine is logged as an error and ends that routine only.

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/coroutine.h"

namespace ls {

class Engine;

struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForSecondsRealtime {
    float seconds = 0;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

template <class T>
concept Pollable = requires(const T& t) {
    { t.isDone() } -> std::convertible_to<bool>;
};

// What a suspended routine is waiting for.
struct RoutineWait {
    enum class Kind { None, GameTime, RealTime, Frame, Condition } kind = Kind::None;
    double until = 0;             // GameTime / RealTime: resume when the clock reaches this
    std::uint64_t frame = 0;      // Frame: resume in a later frame than this
    std::function<bool()> ready;  // Condition
};

class Routine;

namespace detail {
// Implemented by the engine: the clocks of the engine running the routine, and starting a nested
// routine for the same owner.
double routineGameTime(const Engine& engine);
double routineRealTime(const Engine& engine);
std::uint64_t routineFrame(const Engine& engine);
// Starts `child` under the routine that is running now; returns a flag that turns true at its end.
std::function<bool()> startNestedRoutine(Engine& engine, Routine&& child);
}  // namespace detail

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        // The engine that runs it; set when it is started, before its body first runs.
        Engine* engine = nullptr;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(coro::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };

        Awaiter await_transform(WaitForSeconds w) {
            wait = {RoutineWait::Kind::GameTime, detail::routineGameTime(*engine) + w.seconds, 0, {}};
            return {false};
        }
        Awaiter await_transform(WaitForSecondsRealtime w) {
            wait = {RoutineWait::Kind::RealTime, detail::routineRealTime(*engine) + w.seconds, 0, {}};
            return {false};
        }
        Awaiter await_transform(NextFrame) {
            wait = {RoutineWait::Kind::Frame, 0, detail::routineFrame(*engine), {}};
            return {false};
        }
        Awaiter await_transform(WaitUntil w) {
            if (w.condition && w.condition()) return {true};
            wait = {RoutineWait::Kind::Condition, 0, 0, std::move(w.condition)};
            return {false};
        }
        template <Pollable P>
        Awaiter await_transform(P& p) {
            if (p.isDone()) return {true};
            const P* ptr = &p;  // lives until the end of the co_await expression
            wait = {RoutineWait::Kind::Condition, 0, 0, [ptr] { return static_cast<bool>(ptr->isDone()); }};
            return {false};
        }
        Awaiter await_transform(Routine&& child);
    };

    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle handle() const { return handle_; }
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

inline Routine::promise_type::Awaiter Routine::promise_type::await_transform(Routine&& child) {
    auto finished = detail::startNestedRoutine(*engine, std::move(child));
    if (finished()) return {true};
    wait = {RoutineWait::Kind::Condition, 0, 0, std::move(finished)};
    return {false};
}

// Identifies a running routine for stopCoroutine; empty when a start was refused.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace ls
