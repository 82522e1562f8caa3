#pragma once
// The coroutine library under one name. Some standard libraries the game is built with (the
// browser toolchain's) still ship it only as <experimental/coroutine>.

#if __has_include(<coroutine>)
#include <coroutine>
namespace ls::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace ls::coro
#else
#include <experimental/coroutine>
namespace ls::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace ls::coro
#endif
