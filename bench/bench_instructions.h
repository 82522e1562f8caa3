#pragma once
// Instruction counts are what speed goals are measured in, and this machine has no hardware
// counter: run a benchmark under `valgrind --tool=callgrind --collect-atstart=no`, and only the
// stretches inside a CollectInstructions are counted (callgrind_annotate prints the total). Outside
// valgrind these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define LS_BENCH_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#define LS_BENCH_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define LS_BENCH_TOGGLE() ((void)0)
#define LS_BENCH_UNDER_VALGRIND() false
#endif

namespace bench {

class CollectInstructions {
public:
    CollectInstructions() { LS_BENCH_TOGGLE(); }
    ~CollectInstructions() { stop(); }
    CollectInstructions(const CollectInstructions&) = delete;
    CollectInstructions& operator=(const CollectInstructions&) = delete;
    void stop() {
        if (on_) LS_BENCH_TOGGLE();
        on_ = false;
    }

private:
    bool on_ = true;
};

}  // namespace bench
