#include "vm/AccessorCalls.h"

#include <array>

#include "vm/VmMemory.h"

namespace {

// Every row's steps, one after another, and where each row's first one is.
template <size_t n> constexpr size_t StepCount(const KFusedStep (&)[n]) { return n; }
using enum KVMOp;
constexpr size_t kStepCount = 0
#define TOVIC_ACCESSOR(name, ...) +StepCount({__VA_ARGS__})
#include "vm/AccessorCalls.def"
    ;

constexpr KFusedStep kSteps[] = {
#define TOVIC_ACCESSOR(name, ...) __VA_ARGS__,
#include "vm/AccessorCalls.def"
};
static_assert(std::size(kSteps) == kStepCount);
constexpr std::array<uint16_t, kAccessorCallCount + 1> kFirst = [] {
    std::array<uint16_t, kAccessorCallCount + 1> first{};
    size_t row = 0, next = 0;
#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    first[row++] = static_cast<uint16_t>(next);                                                                        \
    next += StepCount({__VA_ARGS__});
#include "vm/AccessorCalls.def"
    first[row] = static_cast<uint16_t>(next);
    return first;
}();

// The rows grouped by the opcodes their first instruction matches, so that the translator tries
// at an instruction only the rows that can start there.
constexpr size_t kStartCount = [] {
    size_t count = 0;
    for (uint16_t row = 0; row < kAccessorCallCount; ++row) {
        for (uint32_t op = 0; op < kVMOpcodeCount; ++op) count += kSteps[kFirst[row]].Matches(static_cast<uint8_t>(op));
    }
    return count;
}();
constexpr KAccessorCandidate CandidateOf(uint16_t row) {
    KAccessorCandidate candidate;
    candidate.Call = static_cast<KAccessorCall>(row);
    const KFusedStep &first = kSteps[kFirst[row]];
    if (first.Op != KVMOp::Call && !first.HasTail && kFirst[row] + 1 < kFirst[row + 1]) {
        const KFusedStep &second = kSteps[kFirst[row] + 1];
        if (second.Family == KOperatorFamily::None) candidate.Next = VMOpByte(second.Op);
    }
    uint16_t before = 0;
    for (size_t k = kFirst[row]; k < kFirst[row + 1]; ++k) {
        if (kSteps[k].Op == KVMOp::Call) {
            candidate.CallAt = before;
            if (k + 1 < kFirst[row + 1] && kSteps[k + 1].Family == KOperatorFamily::None)
                candidate.BodyFirst = VMOpByte(kSteps[k + 1].Op);
            break;
        }
        before += kSteps[k].HasTail ? 2 : 1;
    }
    return candidate;
}
struct KAccessorsByFirstOp {
    uint16_t Begin[kVMOpcodeCount + 1] = {};
    KAccessorCandidate Rows[kStartCount] = {};

    constexpr KAccessorsByFirstOp() {
        size_t next = 0;
        for (uint32_t op = 0; op < kVMOpcodeCount; ++op) {
            Begin[op] = static_cast<uint16_t>(next);
            for (uint16_t row = 0; row < kAccessorCallCount; ++row) {
                if (kSteps[kFirst[row]].Matches(static_cast<uint8_t>(op))) Rows[next++] = CandidateOf(row);
            }
        }
        Begin[kVMOpcodeCount] = static_cast<uint16_t>(next);
    }
};
constexpr KAccessorsByFirstOp kByFirstOp;

#define TOVIC_ACCESSOR(name, ...) #name,
constexpr const char *kNames[] = {
#include "vm/AccessorCalls.def"
};

// Where each step's instruction holds the Length the step fixes (0: it fixes none).
constexpr std::array<uint8_t, kStepCount> kLengthAt = [] {
    std::array<uint8_t, kStepCount> at{};
    for (size_t k = 0; k < kStepCount; ++k) at[k] = kSteps[k].Length == 0 ? 0 : LengthOperandAt(kSteps[k].Op);
    return at;
}();

// Does step `k` of kSteps stand for the instruction at `at` (its opcode or family, and a Length it
// fixes)?
bool StepMatches(size_t k, const uint8_t *code, uint32_t at) {
    const KFusedStep &step = kSteps[k];
    if (!step.Matches(code[at])) return false;
    return step.Length == 0 || ReadU32(code + at + kLengthAt[k]) == step.Length;
}

}  // namespace

const char *AccessorCallName(KAccessorCall call) { return kNames[static_cast<uint16_t>(call)]; }

std::span<const KFusedStep> AccessorCallSteps(KAccessorCall call) {
    const auto row = static_cast<uint16_t>(call);
    return {kSteps + kFirst[row], kSteps + kFirst[row + 1]};
}

std::span<const KAccessorCandidate> AccessorCallsStartingWith(uint8_t op) {
    return {kByFirstOp.Rows + kByFirstOp.Begin[op], kByFirstOp.Rows + kByFirstOp.Begin[op + 1]};
}

size_t AccessorCallTakes(KAccessorCall call, const uint8_t *code, uint32_t size, std::span<const uint32_t> starts,
                         size_t i) {
    size_t site = i;                // the walk's next instruction of the call site
    size_t callee = starts.size();  // the walk's next instruction of the body, while in it
    bool inBody = false;
    uint32_t expected = starts[i];  // where the next instruction must start
    const auto row = static_cast<uint16_t>(call);
    for (size_t k = kFirst[row]; k < kFirst[row + 1]; ++k) {
        const KFusedStep &step = kSteps[k];
        size_t &j = inBody ? callee : site;
        if (j >= starts.size() || starts[j] != expected) return 0;
        const uint32_t at = starts[j];
        if (!StepMatches(k, code, at)) return 0;
        const uint32_t next = at + kVMOpSize[code[at]];
        ++j;
        expected = next;
        if (step.Op == KVMOp::Call) {
            // A direct call: the body starts at its target, an instruction of the walk.
            const int64_t target = int64_t{at} + ReadI32(code + at + KVMOp_Call::AssemblyDelta);
            if (target < 0 || target >= size) return 0;
            // The body's first opcode before the walk is searched: most calls reach another body.
            if (k + 1 < kFirst[row + 1] && !kSteps[k + 1].Matches(code[target])) return 0;
            callee = KTranslatedCode::InstructionIndex(starts, target);
            expected = static_cast<uint32_t>(target);
            inBody = true;
        } else if (step.Op == KVMOp::Return) {
            // The call site goes on after its Call.
            inBody = false;
            expected = starts[site - 1] + kVMOpSize[code[starts[site - 1]]];
        } else if (step.Taken) {
            // A false jump in the body that the row follows: its next step stands where it leads.
            const int64_t target = int64_t{at} + ReadI32(code + at + TargetOperandOffset(step.Op));
            if (target < 0 || target >= size) return 0;
            callee = KTranslatedCode::InstructionIndex(starts, target);
            expected = static_cast<uint32_t>(target);
        } else if (step.Op == KVMOp::E_Throw) {
            // The thrown return object's route leads to the return check that follows.
            if (int64_t{at} + ReadI32(code + at + KVMOp_E_Throw::ExceptionJump) != next) return 0;
        }
        if (step.HasTail) {  // the second half of a release, skipped when no destructor runs
            if (j >= starts.size() || starts[j] != next || code[next] != VMOpByte(step.Tail)) return 0;
            ++j;
            expected = next + kVMOpSize[code[next]];
        }
    }
    return inBody ? 0 : site - i;
}
