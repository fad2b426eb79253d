#include "vm/Translator.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "vm/AccessorCalls.h"
#include "vm/VmMemory.h"

namespace {

// The longest row: a whole statement of the compiler's code shape.
constexpr int kMaxFusedLength = 48;

// The rows' steps, one after another in one table, and each row's place in it. No pointers in it
// (the names are kept apart): the table stays read-only data, which the dynamic loader never
// writes to, so a run pages in only the parts of it the translation reads.
struct KStepRecord {
    KVMOp Op;
    KOperatorFamily Family;  // None: exactly Op
    KVMOp Tail;              // the second half of a release taken with it (Op itself: none)
    uint8_t Length;          // a fixed Length operand, or 0
    uint8_t LengthAt;        // where the instruction holds its Length operand (with Length only)
    uint8_t TargetAt;        // for a followed step, where its jump or route operand lies; else 0
};
struct KRowRecord {
    uint16_t First;  // its first step in kFusedSteps
    uint8_t Count;
    uint8_t Next;    // the opcode its second instruction has (a release's second half, or the second
                     // step's), so most rows that cannot start at a place are passed over at once
    bool AnyNext;    // the second step stands for a family, or where the first one's jump leads: no one
                     // opcode after the first
    bool Follows;    // a step follows a jump or a throw (TOVIC_TAKEN)
    uint8_t Third;   // the same for its third instruction, checked when the second one passed
    bool AnyThird;   // no one opcode there (a family, a jump before it, or only two instructions)
};

template <size_t n> constexpr size_t RowLength(const KFusedStep (&)[n]) {
    static_assert(n >= 2 && n <= kMaxFusedLength, "a superinstruction row holds 2 to kMaxFusedLength instructions");
    return n;
}
#define TOVIC_FUSED(name, ...) +RowLength({__VA_ARGS__})
using enum KVMOp;
constexpr size_t kFusedStepCount = 0
#include "vm/Superinstructions.def"
    ;

struct KFusedTable {
    KStepRecord Steps[kFusedStepCount] = {};
    KRowRecord Rows[kFusedOpCount] = {};
};
// The instruction of the walk that a row's `k`-th instruction stands for: a step, or the second
// half of the release before it. AfterTaken: it stands where the one before it jumps or throws to,
// not directly after it; Exists: the row has a `k`-th instruction.
struct KWalkStep {
    KFusedStep Step{KVMOp{}};
    bool AfterTaken = false;
    bool Exists = false;
};
template <size_t n> constexpr KWalkStep WalkStepOf(const KFusedStep (&steps)[n], size_t k) {
    size_t at = 0;
    bool afterTaken = false;
    for (const KFusedStep &step : steps) {
        if (at == k) return {step, afterTaken, true};
        ++at;
        if (step.HasTail) {
            if (at == k) return {KFusedStep(step.Tail), false, true};
            ++at;
        }
        afterTaken = step.Taken;
    }
    return {};
}
template <size_t n> constexpr void AddRow(KFusedTable &table, size_t &row, size_t &next, const KFusedStep (&steps)[n]) {
    const KWalkStep second = WalkStepOf(steps, 1), third = WalkStepOf(steps, 2);
    table.Rows[row++] = {static_cast<uint16_t>(next),
                         static_cast<uint8_t>(n),
                         VMOpByte(second.Step.Op),
                         second.Step.Family != KOperatorFamily::None || second.AfterTaken,
                         false,
                         VMOpByte(third.Step.Op),
                         !third.Exists || third.Step.Family != KOperatorFamily::None || third.AfterTaken ||
                             second.AfterTaken};
    for (const KFusedStep &step : steps) {
        if (step.Length > UINT8_MAX) throw "a fixed Length above 255";
        if (step.Taken && &step == &steps[n - 1]) throw "a row's last step is not followed";
        if (step.Taken) table.Rows[row - 1].Follows = true;
        table.Steps[next++] = {step.Op,
                               step.Family,
                               step.HasTail ? step.Tail : step.Op,
                               static_cast<uint8_t>(step.Length),
                               step.Length == 0 ? uint8_t{0} : LengthOperandAt(step.Op),
                               static_cast<uint8_t>(step.Taken ? TargetOperandOffset(step.Op) : 0)};
    }
}
constexpr KFusedTable kFused = [] {
    KFusedTable table;
    size_t row = 0, next = 0;
#define TOVIC_FUSED(name, ...) AddRow(table, row, next, {__VA_ARGS__});
#include "vm/Superinstructions.def"
    return table;
}();
static_assert(kFusedStepCount < UINT16_MAX);

// What a row costs where the translator weighs it against others, in halves of a dispatch: a row the
// run loop holds (RowsInTheLoop.def) costs a dispatch, as an instruction alone does; a row apart
// from the loop two, for the call that hands the loop's registers over and back (weighed at one and
// a half, a comparison's row apart and the remainder's row took the place of four rows of the loop
// in the exceptions benchmark, one dispatch fewer, and it ran 6 % more host instructions). The
// loop's list decides it in every build: one placement, the sanitizer build's included (there every
// row runs apart).
constexpr uint32_t kDispatchCost = 2, kRowApartCost = 4;
constexpr std::array<uint8_t, kFusedOpCount> kRowCost = [] {
    std::array<uint8_t, kFusedOpCount> cost{};
    cost.fill(kRowApartCost);
#define TOVIC_IN_THE_LOOP(name) cost[static_cast<uint16_t>(KFusedOp::name)] = kDispatchCost;
#include "vm/RowsInTheLoop.def"
    return cost;
}();

std::span<const KStepRecord> StepsOf(uint16_t row) {
    return {kFused.Steps + kFused.Rows[row].First, kFused.Rows[row].Count};
}

#define TOVIC_FUSED(name, ...) #name,
constexpr const char *kFusedRowNames[] = {
#include "vm/Superinstructions.def"
};

// The rows grouped by their first instruction, in their order, so that the walk tries at each
// instruction only the rows that can start there; a row that starts with a family is listed
// under each of its instructions.
constexpr bool StartsRow(const KRowRecord &row, uint32_t op) {
    const KStepRecord &first = kFused.Steps[row.First];
    return first.Family == KOperatorFamily::None ? op == VMOpByte(first.Op) : kOperatorFamilyOf[op] == first.Family;
}
constexpr size_t kRowStartCount = [] {
    size_t count = 0;
    for (const KRowRecord &row : kFused.Rows) {
        for (uint32_t op = 0; op < kVMOpcodeCount; ++op) count += StartsRow(row, op);
    }
    return count;
}();
struct KRowsByFirstOp {
    uint16_t Begin[kVMOpcodeCount + 1] = {};
    uint16_t Rows[kRowStartCount] = {};

    constexpr KRowsByFirstOp() {
        size_t next = 0;
        for (uint32_t op = 0; op < kVMOpcodeCount; ++op) {
            Begin[op] = static_cast<uint16_t>(next);
            for (uint16_t row = 0; row < kFusedOpCount; ++row) {
                if (StartsRow(kFused.Rows[row], op)) Rows[next++] = row;
            }
        }
        Begin[kVMOpcodeCount] = static_cast<uint16_t>(next);
    }
    std::span<const uint16_t> Of(uint8_t op) const { return {Rows + Begin[op], Rows + Begin[op + 1]}; }
};
constexpr KRowsByFirstOp kRowsByFirstOp;

// The instruction starts met walking the code from its first byte. A byte that starts no
// instruction (an invalid opcode, a CallLibrary whose size is damaged, an instruction cut by
// the end) is stepped over alone.
std::vector<uint32_t> WalkInstructions(const uint8_t *code, uint32_t size) {
    std::vector<uint32_t> starts;
    uint32_t offset = 0;
    while (offset < size) {
        const uint8_t op = code[offset];
        uint32_t length = 0;
        if (IsRunnableOpcode(op)) {
            length = op == VMOpByte(KVMOp::CallLibrary)
                         ? (size - offset >= kCallLibraryFixedSize ? VMInstructionSize(code + offset) : 0)
                         : kVMOpSize[op];
        }
        if (length == 0 || length > size - offset ||
            (op == VMOpByte(KVMOp::CallLibrary) && length < kCallLibraryFixedSize)) {
            ++offset;
            continue;
        }
        starts.push_back(offset);
        offset += length;
    }
    return starts;
}

// Where a row that matched ends: the walk's index after its last instruction (control goes on
// from there when that instruction falls through), and the number of the walk's instructions it
// takes (its own and the second halves of its releases). Taken 0: it does not match. LeftTheLine:
// it followed a plain jump, where the straight line of code ends whichever row runs it, so the
// code after the row's end is weighed from there, not with the row.
struct KRowMatch {
    size_t End = 0;
    size_t Taken = 0;
    bool LeftTheLine = false;
};

// Does the instruction `op` stand where `step` is?
bool StepMatches(const KStepRecord &step, uint8_t op) {
    return step.Family == KOperatorFamily::None ? op == VMOpByte(step.Op) : kOperatorFamilyOf[op] == step.Family;
}

// Does row `row`, which follows no jump, start at starts[i]? Then the number of the walk's
// instructions it takes (its own and the second halves of its releases), else 0.
size_t StraightRowMatches(uint16_t row, const uint8_t *code, const std::vector<uint32_t> &starts, size_t i) {
    size_t j = i;  // the instruction of the walk for the row's k-th
    for (const KStepRecord &step : StepsOf(row)) {
        if (j >= starts.size()) return 0;
        const uint32_t at = starts[j];
        if (!StepMatches(step, code[at])) return 0;
        if (step.Length != 0 && ReadU32(code + at + step.LengthAt) != step.Length) return 0;
        // Each instruction must directly follow the one before (not across bytes the walk
        // stepped over).
        if (j > i && at != starts[j - 1] + kVMOpSize[code[starts[j - 1]]]) return 0;
        ++j;
        // A release's second half, taken with its first: the row never runs it itself (the
        // release runs it, or skips it), so a destructor returning to it arrives at its own entry.
        if (step.Tail != step.Op) {
            if (j >= starts.size() || starts[j] != at + kVMOpSize[code[at]] || code[starts[j]] != VMOpByte(step.Tail))
                return 0;
            ++j;
        }
    }
    return j - i;
}

// The same for a row that follows a jump or a throw: the step after a followed one stands where
// it leads.
[[gnu::noinline]] KRowMatch FollowingRowMatches(uint16_t row, const uint8_t *code, const std::vector<uint32_t> &starts, size_t i) {
    size_t j = i;                   // the instruction of the walk for the row's k-th
    size_t taken = 0;               // the walk's instructions the row took so far
    uint32_t expected = starts[i];  // where the k-th must stand: directly after the one before, or
                                    // where it led
    bool followed = false;          // did the one before lead there (then j is still to be found)?
    bool leftTheLine = false;       // did it follow a plain jump?
    for (const KStepRecord &step : StepsOf(row)) {
        if (followed) {
            // The opcode first: most rows that follow a jump part there, before the walk is searched.
            if (expected > starts.back() || !StepMatches(step, code[expected])) return {};
            j = KTranslatedCode::InstructionIndex(starts, expected);
            if (j >= starts.size()) return {};
            followed = false;
        } else if (j >= starts.size() || starts[j] != expected || !StepMatches(step, code[expected])) {
            return {};
        }
        const uint32_t at = expected;
        if (step.Length != 0 && ReadU32(code + at + step.LengthAt) != step.Length) return {};
        expected = at + kVMOpSize[code[at]];
        ++j;
        ++taken;
        if (step.Tail != step.Op) {
            if (j >= starts.size() || starts[j] != expected || code[expected] != VMOpByte(step.Tail)) return {};
            expected += kVMOpSize[code[expected]];
            ++j;
            ++taken;
        }
        if (step.TargetAt != 0) {
            const int64_t target = int64_t{at} + ReadI32(code + at + step.TargetAt);
            if (target < 0 || target > starts.back()) return {};
            expected = static_cast<uint32_t>(target);
            followed = true;
            if (step.Op == KVMOp::Jump) leftTheLine = true;
        }
    }
    return {j, taken, leftTheLine};
}

// Does row `row` start at starts[i]?
KRowMatch RowMatches(uint16_t row, const uint8_t *code, const std::vector<uint32_t> &starts, size_t i) {
    if (kFused.Rows[row].Follows) return FollowingRowMatches(row, code, starts, i);
    const size_t taken = StraightRowMatches(row, code, starts, i);
    return {i + taken, taken};
}

// Rows the generic match never places: the translator puts them where a wider shape holds.
bool IsPlacedByShape(uint16_t row) { return row == static_cast<uint16_t>(KFusedOp::QuietDestructor); }

// Does a quiet destructor start at starts[i]: Exception_PushHide, then a NoExceptionJump (which,
// the exception just hidden, always jumps) to an Exception_Pop followed by a Return?
bool IsQuietDestructor(const uint8_t *code, const std::vector<uint32_t> &starts, size_t i) {
    if (RowMatches(static_cast<uint16_t>(KFusedOp::QuietDestructor), code, starts, i).Taken == 0) return false;
    const uint32_t jump = starts[i + 1];
    const int64_t target = int64_t{jump} + ReadI32(code + jump + KVMOp_NoExceptionJump::Jump);
    // The pop and the return must be instructions of the walk (not operand bytes).
    const size_t pop = KTranslatedCode::InstructionIndex(starts, target);
    return pop + 1 < starts.size() && starts[pop + 1] == target + 1 &&
           code[target] == VMOpByte(KVMOp::Exception_Pop) && code[target + 1] == VMOpByte(KVMOp::Return);
}

// Does the release at `offset` have its second half directly after it?
bool SecondHalfFollows(const uint8_t *code, uint32_t size, uint32_t offset) {
    const uint32_t next = offset + kVMOpSize[code[offset]];
    return next < size && code[next] == VMOpByte(ReleaseSecondHalf(static_cast<KVMOp>(code[offset])));
}

// Does control go on to the next instruction after this one when it does not fail?
bool FallsThrough(uint8_t op) {
    switch (static_cast<KVMOp>(op)) {
    case KVMOp::Jump:
    case KVMOp::ShortJump:
    case KVMOp::Return:
    case KVMOp::ReturnThrow:
    case KVMOp::E_Throw:
    case KVMOp::NormalExit:
    case KVMOp::UnhandledExceptionExit:
        return false;
    default:
        return true;
    }
}

}  // namespace

KTranslatedCode KTranslatedCode::Translate(const uint8_t *code, uint32_t size) {
    KTranslatedCode result;
    if (size > kMaxTranslatedCode) return result;
    try {
        const uint32_t entries = size + kFooterSize;
        result.entries_ = std::make_unique<uint16_t[]>(entries);  // zeros: the invalid opcode 0
        for (uint32_t offset = 0; offset < size; ++offset) result.entries_[offset] = code[offset];
        const std::vector<uint32_t> starts = WalkInstructions(code, size);
        // Each instruction start gets the row that costs the least (kRowCost) from there to where the
        // straight line of code ends (a jump, a return, a byte the walk stepped over), one by one
        // after it; of rows as good, the longest, then the earlier. Every offset keeps an entry
        // of its own and a row is entered only at its start, so a row may reach over a place that
        // control also comes to otherwise (a jump's or route's target, the return from a call or a
        // destructor): control arriving there runs that place's own entry.
        std::vector<uint32_t> costToEnd(starts.size() + 1, 0);
        for (size_t i = starts.size(); i-- > 0;) {
            const uint32_t at = starts[i];
            const bool linked = i + 1 < starts.size() && starts[i + 1] == at + kVMOpSize[code[at]];
            // The cost from where a row that ends before the walk's instruction `end` leaves off (a
            // row that follows a jump back counts none after it: that part is not weighed yet).
            const auto after = [&](size_t end) {
                const size_t last = end - 1;
                const bool goesOn = end > i && FallsThrough(code[starts[last]]) && end < starts.size() &&
                                    starts[end] == starts[last] + kVMOpSize[code[starts[last]]];
                return goesOn ? costToEnd[end] : 0u;
            };
            uint32_t best = kDispatchCost + (linked && FallsThrough(code[at]) ? costToEnd[i + 1] : 0);
            size_t bestTaken = 1;
            if (IsQuietDestructor(code, starts, i)) {
                result.entries_[at] = FusedDispatch(KFusedOp::QuietDestructor);
                costToEnd[i] = best;
                continue;
            }
            const auto weigh = [&](KRowMatch match, uint16_t dispatch, uint32_t rowCost) {
                const size_t taken = match.Taken;
                if (taken == 0) return;
                const uint32_t cost = rowCost + (match.LeftTheLine ? 0 : after(match.End));
                if (cost < best || (cost == best && taken > bestTaken)) {
                    best = cost;
                    bestTaken = taken;
                    result.entries_[at] = dispatch;
                }
            };
            // Every row takes at least two instructions, the second directly after the first unless
            // the first is followed (AnyNext); most rows take a third, checked the same way before
            // the row is matched.
            const int nextOp = linked ? code[starts[i + 1]] : -1;
            const bool linkedThird = linked && i + 2 < starts.size() &&
                                     starts[i + 2] == starts[i + 1] + kVMOpSize[code[starts[i + 1]]];
            const int thirdOp = linkedThird ? code[starts[i + 2]] : -1;
            for (const uint16_t row : kRowsByFirstOp.Of(code[at])) {
                const KRowRecord &record = kFused.Rows[row];
                if (!record.AnyNext && record.Next != nextOp) continue;
                if (!record.AnyThird && record.Third != thirdOp) continue;
                if (!IsPlacedByShape(row))
                    weigh(RowMatches(row, code, starts, i), FusedDispatch(static_cast<KFusedOp>(row)), kRowCost[row]);
            }
            // An accessor call counts as a row of its call site's instructions, and as one dispatch:
            // the commonest run in the loop, and the rest take the place of far more dispatches
            // than their call costs.
            for (const KAccessorCandidate &accessor : AccessorCallsStartingWith(code[at])) {
                if (!accessor.MayStartAt(code, size, starts, i, nextOp)) continue;
                const size_t taken = AccessorCallTakes(accessor.Call, code, size, starts, i);
                weigh({i + taken, taken}, AccessorDispatch(accessor.Call), kDispatchCost);
            }
            costToEnd[i] = best;
        }
        // Where a release runs alone (a jump into operand bytes may reach one the walk did not
        // meet), its quiet destructor runs inline only when the second half follows it.
        for (uint32_t offset = 0; offset < size; ++offset) {
            if (IsReleaseFirstHalf(code[offset]) && result.entries_[offset] == code[offset] &&
                !SecondHalfFollows(code, size, offset))
                result.entries_[offset] = kReleaseCallingDispatch;
        }
    } catch (const std::bad_alloc &) {
        result.entries_.reset();
    }
    return result;
}

const char *KTranslatedCode::FusedName(KFusedOp op) { return kFusedRowNames[static_cast<uint16_t>(op)]; }

std::vector<KVMOp> KTranslatedCode::FusedOps(KFusedOp op) {
    std::vector<KVMOp> ops;
    for (const KStepRecord &step : StepsOf(static_cast<uint16_t>(op))) ops.push_back(step.Op);
    return ops;
}

uint32_t KTranslatedCode::FusedLength(KFusedOp op, size_t k) { return StepsOf(static_cast<uint16_t>(op))[k].Length; }

bool KTranslatedCode::FusedHasTail(KFusedOp op, size_t k) {
    const KStepRecord &step = StepsOf(static_cast<uint16_t>(op))[k];
    return step.Tail != step.Op;
}

KVMOp KTranslatedCode::FusedTail(KFusedOp op, size_t k) { return StepsOf(static_cast<uint16_t>(op))[k].Tail; }

KOperatorFamily KTranslatedCode::FusedFamily(KFusedOp op, size_t k) {
    return StepsOf(static_cast<uint16_t>(op))[k].Family;
}

bool KTranslatedCode::FusedTaken(KFusedOp op, size_t k) { return StepsOf(static_cast<uint16_t>(op))[k].TargetAt != 0; }

std::vector<uint32_t> KTranslatedCode::InstructionStarts(const uint8_t *code, uint32_t size) {
    return WalkInstructions(code, size);
}

size_t KTranslatedCode::InstructionIndex(std::span<const uint32_t> starts, int64_t offset) {
    const auto at = std::lower_bound(starts.begin(), starts.end(), offset);
    return at != starts.end() && *at == offset ? static_cast<size_t>(at - starts.begin()) : starts.size();
}
