// Many generated cases through code that must never crash, each in a forked child with a time
// limit (support/ForkRun.h). A case's run returns how it ended: "ok" when it went through, a text
// beginning with "error" when it ended with an honest message, and a text beginning with "bad" for
// any other end that did not crash. In the sanitizer build the clean runs are repeated in the test's
// own process, in groups each followed by a leak check, since a forked child ends without one.
//
// TOVIC_ROBUSTNESS_SCALE=N runs N times as many cases (a longer search outside the regular runs);
// TOVIC_ROBUSTNESS_REPLAY=<case name> runs only the case of that name, in the test's process (for a
// debugger), and prints its input and its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True in the sanitizer build, which runs fewer and shorter cases.
#if defined(__SANITIZE_ADDRESS__)
#define TOVIC_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVIC_TEST_SANITIZED 1
#endif
#endif

#ifdef TOVIC_TEST_SANITIZED
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The number of cases of a test: `n`, a quarter of it in the sanitizer build, times
// TOVIC_ROBUSTNESS_SCALE when that is set.
uint32_t RobustnessScaled(uint32_t n);

struct KRobustnessCases {
    size_t Count = 0;
    std::function<std::string(size_t)> Name;   // a case's name in failures: its kind and seed
    std::function<std::string(size_t)> Input;  // the case's input as text, for a failure message
    std::function<std::string(size_t)> Run;    // runs the case: "ok", "error...", "bad..."
};

struct KRobustnessTally {
    int Ok = 0;
    int Errors = 0;
    // One text per case that crashed, hung, let an exception escape, wrote to standard error or
    // ended "bad", naming the case and showing its input; one per group of runs that leaked.
    std::vector<std::string> Failures;
};

// Runs every case as described above; prints and returns the tally.
KRobustnessTally RunEveryCase(const KRobustnessCases &cases, unsigned limitMs);
