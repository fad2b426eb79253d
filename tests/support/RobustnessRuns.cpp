/*
 * Runs a set of generated cases in child processes and sorts their ends into passes, honest errors
 * and failures. RunEveryCase hands the cases to RunEachInChild, reads one outcome per case index
 * and builds the tally. In the sanitizer build it then passes the indexes of the runs that ended
 * well to CheckForLeaks, which adds its failures to the same tally. A replay request bypasses the
 * children and returns an empty tally.
 */
#include "support/RobustnessRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/ForkRun.h"

#ifdef TOVIC_TEST_SANITIZED
// LeakSanitizer's own entry point. It returns non-zero when it finds leaks but lets the process go
// on, so the groups after a leaking one are still checked.
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace {

#ifdef TOVIC_TEST_SANITIZED
// The clean runs repeated in this process after the children, a group between two leak checks.
void CheckForLeaks(const KRobustnessCases &cases, const std::vector<size_t> &clean, KRobustnessTally &tally) {
    constexpr size_t kGroup = 50;
    for (size_t first = 0; first < clean.size(); first += kGroup) {
        // The last group may be shorter: 120 clean runs give 0 to 49, 50 to 99 and 100 to 119.
        const size_t last = std::min(clean.size(), first + kGroup);
        for (size_t k = first; k < last; ++k) cases.Run(clean[k]);
        if (__lsan_do_recoverable_leak_check() != 0)
            tally.Failures.push_back("a leak in one of the runs from " + cases.Name(clean[first]) + " to " +
                                     cases.Name(clean[last - 1]));
    }
}
#endif

}  // namespace

uint32_t RobustnessScaled(uint32_t n) {
    const char *scale = std::getenv("TOVIC_ROBUSTNESS_SCALE");
    // The quarter is taken before the scale: n = 1000 with a scale of 3 gives 750 in the sanitizer
    // build and 3000 elsewhere. A scale that atoi reads as zero or less is ignored.
    const uint32_t base = kSanitizedBuild ? n / 4 : n;
    return scale != nullptr && std::atoi(scale) > 0 ? base * static_cast<uint32_t>(std::atoi(scale)) : base;
}

KRobustnessTally RunEveryCase(const KRobustnessCases &cases, unsigned limitMs) {
    KRobustnessTally tally;
    if (const char *replay = std::getenv("TOVIC_ROBUSTNESS_REPLAY")) {
        for (size_t i = 0; i < cases.Count; ++i)
            if (cases.Name(i) == replay)
                std::printf("%s\n%s: %s\n", cases.Input(i).c_str(), replay, cases.Run(i).c_str());
        return tally;
    }
    const std::vector<KChildOutcome> outcomes = RunEachInChild(
        cases.Count, [&](size_t i) { std::fputs((cases.Run(i) + "\n").c_str(), stdout); }, limitMs);
    std::vector<size_t> clean;
    for (size_t i = 0; i < cases.Count; ++i) {
        const KChildOutcome &outcome = outcomes[i];
        // rfind from position 0 can match only at the very start, so "bad" later in the output
        // does not count.
        if (!outcome.ExitedCleanly() || outcome.Output.rfind("bad", 0) == 0) {
            tally.Failures.push_back(cases.Name(i) + ": the run ended with " + outcome.Describe() + "\n" +
                                     cases.Input(i).substr(0, 3000) + "\noutput: " + outcome.Output +
                                     "\nerrors: " + outcome.Errors.substr(0, 3000));
            continue;
        }
        clean.push_back(i);
        (outcome.Output == "ok\n" ? tally.Ok : tally.Errors) += 1;
    }
    std::printf("[ robustness ] %zu runs: %d through, %d ended with a message\n", cases.Count, tally.Ok,
                tally.Errors);
#ifdef TOVIC_TEST_SANITIZED
    CheckForLeaks(cases, clean, tally);
#endif
    return tally;
}
