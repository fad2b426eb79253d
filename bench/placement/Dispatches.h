// The dispatches the translated form makes for one run, counted from the run's trace (which the
// plain loop writes, one executed instruction a line) by following it as the translated loop runs
// each entry:
//   - a row goes on to its next instruction while the trace does (past the second half of a release
//     the trace skipped); where the trace leaves it (a jump, a call, a destructor called), it ends;
//   - an accessor call runs its call site, the body and the call site after the Call while the trace
//     follows them; where the trace leaves them, the call stopped before the instruction that left,
//     which ran by its own handler: one dispatch more;
//   - a release run in the translated loop calls a quiet destructor inline together with its second
//     half (vm/ops/ObjectOps.h): the destructor's instructions and the second half, which the trace
//     shows, go with the release's dispatch.
// A row in registers that stops before an instruction that would fail looks in the trace like one
// that ran it: such a stop is not counted.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <utility>

#include "Placement.h"

struct KDispatchTally {
    uint64_t Count = 0;
    uint64_t Instructions = 0;  // executed in those dispatches, together
};

struct KDispatchCounts {
    // By where a dispatch starts and the entry it runs there.
    std::map<std::pair<uint32_t, uint16_t>, KDispatchTally> ByStart;
    uint64_t Instructions = 0;
    uint64_t Dispatches = 0;
};

KDispatchCounts CountDispatches(const KPlacement &placement, std::span<const uint32_t> trace);
