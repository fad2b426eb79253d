// The translated form of an image's code, made once at load time, after the image's checks: for
// each code offset, the handler the run loop dispatches to there. It is the instruction's own
// handler (its opcode), or a superinstruction (Superinstructions.def) where one of the sequences
// starts: of those that start there, the one that costs the fewest dispatches to where the
// straight line of code ends, a row apart from the run loop counting as two (a row that follows a
// jump or a throw goes on where it leads). A
// superinstruction is entered only at its start and every offset keeps an entry of its own, so
// one may reach over a place that control also comes to otherwise
// (the target of a jump or route, the return from a call or a destructor): control arriving
// there runs that place's own entry, as it does after a superinstruction that a jump leaves.
//
// The form is indexed by the image offset itself, so jumps, calls, returns, routes, failures and
// the trace keep meaning image offsets, and an offset that the straight walk through the code
// does not meet (a jump into operand bytes) dispatches on its byte as the plain loop does. It
// lives in the host's memory, outside the cage, so a program cannot write it; it takes two bytes
// per code byte. A code larger than kMaxTranslatedCode, or a translation that finds no memory,
// leaves the run to the plain loop.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"

// The families of operator instructions (OperatorFamilies.def): KOperatorFamily::<name>.
enum class KOperatorFamily : uint8_t {
    None,
#define TOVIC_OPERATOR_FAMILY(name, ...) name,
#include "vm/OperatorFamilies.def"
};

namespace tovic_translator_detail {
// The instructions of each family, and the family of each opcode.
template <KOperatorFamily family> struct KFamilyMembers;
#define TOVIC_OPERATOR_FAMILY(name, ...)                                                                               \
    template <> struct KFamilyMembers<KOperatorFamily::name> {                                                         \
        using enum KVMOp;                                                                                              \
        static constexpr KVMOp Ops[] = {__VA_ARGS__};                                                                  \
    };
#include "vm/OperatorFamilies.def"
constexpr std::array<KOperatorFamily, kVMOpcodeCount> MakeFamilyTable() {
    std::array<KOperatorFamily, kVMOpcodeCount> families{};
#define TOVIC_OPERATOR_FAMILY(name, ...)                                                                               \
    for (const KVMOp op : KFamilyMembers<KOperatorFamily::name>::Ops) families[VMOpByte(op)] = KOperatorFamily::name;
#include "vm/OperatorFamilies.def"
    return families;
}
}  // namespace tovic_translator_detail
using tovic_translator_detail::KFamilyMembers;
inline constexpr std::array<KOperatorFamily, kVMOpcodeCount> kOperatorFamilyOf = tovic_translator_detail::MakeFamilyTable();

// One instruction of a superinstruction row: its opcode and, written TOVIC_FIXED(op, length) in
// a row, the value its Length operand must have there (0: any). The translator places such a
// row only where the code holds that length, so its handler runs with the length as a constant
// (ExecWithLength), and the compiler sees the stack slots that the row's instructions share.
//
// A release's first half written TOVIC_RELEASED(op, tail) in a row takes its second half `tail`
// with it: the row goes on after both when the release skipped its second half (no destructor
// ran, or a quiet one ran inline together with the second half), and ends when a destructor is
// called (it returns to the second half's own entry) or a route is taken.
//
// An operator written TOVIC_FAMILY(name) stands for any instruction of that family
// (OperatorFamilies.def): the row runs the one the code holds (such rows run in registers,
// RegisterRows.h).
//
// A jump or a throw written TOVIC_TAKEN(op) is followed: the row's next step stands where its
// jump leads (its route, for an instruction with no jump), not after it, and the row goes on
// only when the instruction took it there (a jump not taken, or a route to elsewhere, ends the
// row where the instruction left IP). So `return`, `break` and `continue`, a throw of a prebuilt
// object and the check that catches it, run as one row however far apart the two stand.
struct KFusedStep {
    KVMOp Op;
    uint32_t Length = 0;
    bool HasTail = false;
    KVMOp Tail{};
    KOperatorFamily Family = KOperatorFamily::None;
    bool Taken = false;
    constexpr KFusedStep(KVMOp op, uint32_t length = 0) : Op(op), Length(length) {}  // NOLINT: a plain op converts
    static constexpr KFusedStep Released(KVMOp op, KVMOp tail) {
        KFusedStep step(op);
        step.HasTail = true;
        step.Tail = tail;
        return step;
    }
    static constexpr KFusedStep Followed(KVMOp op) {
        KFusedStep step(op);
        step.Taken = true;
        if (TargetOperandOffset(op) == 0) throw "a followed step jumps or takes a route";
        return step;
    }
    // The family's first instruction stands for the sizes and the stack, which all its
    // instructions share.
    template <KOperatorFamily family> static constexpr KFusedStep OfFamily() {
        KFusedStep step(KFamilyMembers<family>::Ops[0]);
        step.Family = family;
        return step;
    }
    // Does the instruction `op` stand where this step is?
    constexpr bool Matches(uint8_t op) const {
        return Family == KOperatorFamily::None ? op == VMOpByte(Op) : kOperatorFamilyOf[op] == Family;
    }
};

// The superinstructions: KFusedOp::<name>, numbered after the 256 opcode bytes.
enum class KFusedOp : uint16_t {
#define TOVIC_FUSED(name, ...) name,
#include "vm/Superinstructions.def"
};

inline constexpr uint32_t kFusedOpCount = [] {
    uint32_t n = 0;
#define TOVIC_FUSED(name, ...) ++n;
#include "vm/Superinstructions.def"
    return n;
}();

// The calls of accessors run in place of the call (AccessorCalls.h), numbered after the
// superinstructions.
inline constexpr uint32_t kAccessorCallCount = 0
#define TOVIC_ACCESSOR(name, ...) +1
#include "vm/AccessorCalls.def"
    ;

// The dispatch number of a superinstruction in the translated form.
constexpr uint16_t FusedDispatch(KFusedOp op) { return static_cast<uint16_t>(kVMOpcodeCount + static_cast<uint16_t>(op)); }
// The entry of a release whose second half does not follow it, which only a damaged image holds:
// the run loop calls the destructor there as the plain loop does and never runs it inline, so
// that it returns to whatever the byte after the release holds.
inline constexpr uint16_t kReleaseCallingDispatch = kVMOpcodeCount + kFusedOpCount + kAccessorCallCount;
// Entries of the translated loop's dispatch table.
inline constexpr uint32_t kDispatchCount = kReleaseCallingDispatch + 1;

// Codes up to this size are translated (the form then takes at most 128 MiB).
inline constexpr uint32_t kMaxTranslatedCode = 64u << 20;

class KTranslatedCode {
public:
    // Translates `size` bytes of code. Empty when the code is too large or memory is short.
    static KTranslatedCode Translate(const uint8_t *code, uint32_t size);

    bool Empty() const { return !entries_; }
    // The dispatch number at code offset `offset` (an opcode byte, or FusedDispatch); the form
    // covers the code and the zero bytes that follow it in the cage.
    const uint16_t *Entries() const { return entries_.get(); }
    uint16_t At(uint32_t offset) const { return entries_[offset]; }

    // The name of a superinstruction and its instructions, for tests and listings.
    static const char *FusedName(KFusedOp op);
    static std::vector<KVMOp> FusedOps(KFusedOp op);
    // The Length operand the row fixes for its k-th instruction (0: any).
    static uint32_t FusedLength(KFusedOp op, size_t k);
    // Does the row's k-th instruction take the second half of a release with it, and which?
    static bool FusedHasTail(KFusedOp op, size_t k);
    static KVMOp FusedTail(KFusedOp op, size_t k);
    // The family the row's k-th instruction stands for (None: exactly its instruction).
    static KOperatorFamily FusedFamily(KFusedOp op, size_t k);
    // Does the row go on where its k-th instruction's jump or route leads (TOVIC_TAKEN)?
    static bool FusedTaken(KFusedOp op, size_t k);
    // The instruction starts the translation walks, in their order: from the code's first byte, each
    // instruction's size on (a byte that starts no instruction stepped over alone). Only these
    // offsets get a row or an accessor call.
    static std::vector<uint32_t> InstructionStarts(const uint8_t *code, uint32_t size);
    // The index in `starts` (InstructionStarts) of the instruction at `offset`, or starts.size()
    // when none starts there.
    static size_t InstructionIndex(std::span<const uint32_t> starts, int64_t offset);

private:
    std::unique_ptr<uint16_t[]> entries_;
};
