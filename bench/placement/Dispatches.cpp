#include "Dispatches.h"

#include "vm/AccessorCalls.h"

namespace {

// A quiet destructor's instructions in the trace: Exception_PushHide, NoExceptionJump,
// Exception_Pop, Return (the shape the translator marks KFusedOp::QuietDestructor).
constexpr size_t kQuietDestructorLines = 4;

class KTraceFollower {
public:
    KTraceFollower(const KPlacement &placement, std::span<const uint32_t> trace)
        : placement_(placement), code_(placement.Code()), trace_(trace) {}

    KDispatchCounts Run() {
        while (next_ < trace_.size()) Dispatch();
        counts_.Instructions = trace_.size();
        return std::move(counts_);
    }

private:
    // Rows and accessor calls stand only at instruction starts, which the placement lists.
    void Dispatch() {
        const uint32_t at = trace_[next_];
        const uint16_t entry = placement_.EntryAt(at);
        if (IsAccessorDispatch(entry)) {
            RunAccessorCall(*placement_.PlacedAt(at));
        } else if (IsFusedDispatch(entry)) {
            RunRow(*placement_.PlacedAt(at));
        } else {
            RunAlone(at, entry);
        }
    }

    // An instruction run by its own handler (kReleaseCallingDispatch: as the plain loop runs it).
    void RunAlone(uint32_t at, uint16_t entry) {
        const size_t from = next_++;
        if (entry != kReleaseCallingDispatch) TakeQuietDestructor(at);
        Record(at, entry, from);
    }

    void RunRow(const KPlacedEntry &row) {
        const size_t from = next_;
        for (const KEntryStep &step : row.Steps) {
            if (next_ >= trace_.size() || trace_[next_] != step.At) break;
            ++next_;
            TakeQuietDestructor(step.At);
        }
        Record(row.Offset, row.Entry, from);
    }

    void RunAccessorCall(const KPlacedEntry &call) {
        const size_t from = next_;
        size_t last = next_;  // the trace line of the last step followed
        size_t followed = 0;
        for (const KEntryStep &step : call.Steps) {
            if (next_ >= trace_.size() || trace_[next_] != step.At) break;
            last = next_++;
            ++followed;
        }
        if (followed == call.Steps.size()) {
            Record(call.Offset, call.Entry, from);
            return;
        }
        next_ = last;
        Record(call.Offset, call.Entry, from);
        RunAlone(trace_[last], code_[trace_[last]]);
    }

    // After a release at `at` the trace shows a quiet destructor and then the release's second half:
    // the release ran them inline.
    void TakeQuietDestructor(uint32_t at) {
        if (at >= code_.size() || !IsReleaseFirstHalf(code_[at]) || next_ + kQuietDestructorLines >= trace_.size())
            return;
        const uint32_t secondHalf = at + VMInstructionSize(code_.data() + at);
        if (placement_.EntryAt(trace_[next_]) == FusedDispatch(KFusedOp::QuietDestructor) &&
            trace_[next_ + kQuietDestructorLines] == secondHalf)
            next_ += kQuietDestructorLines + 1;
    }

    void Record(uint32_t at, uint16_t entry, size_t from) {
        KDispatchTally &tally = counts_.ByStart[{at, entry}];
        ++tally.Count;
        tally.Instructions += next_ - from;
        ++counts_.Dispatches;
    }

    const KPlacement &placement_;
    std::span<const uint8_t> code_;
    std::span<const uint32_t> trace_;
    size_t next_ = 0;  // the trace line the next dispatch starts at
    KDispatchCounts counts_;
};

}  // namespace

KDispatchCounts CountDispatches(const KPlacement &placement, std::span<const uint32_t> trace) {
    return KTraceFollower(placement, trace).Run();
}
