// The translated form of an image's code, made once at load time, after the image's checks: for
// each code offset, the handler the run loop dispatches to there. It is the instruction's own
// handler (its opcode), or a superinstruction (Superinstructions.def) where one of the
// sequences starts and no jump, route or return lands inside it (one that lands on the very next
// instruction arrives there as falling through does, and does not count; nor does a target that
// only the row's own earlier instructions jump or route to: the row ends there, and the loop
// goes on at the target's entry; nor the second half of a release that a row takes with its
// first half: a destructor returns there to its own entry).
//
// The form is indexed by the image offset itself, so jumps, calls, returns, routes, failures and
// the trace keep meaning image offsets, and an offset that the straight walk through the code
// does not meet (a jump into operand bytes) dispatches on its byte as the plain loop does. It
// lives in the host's memory, outside the cage, so a program cannot write it; it takes two bytes
// per code byte. A code larger than kMaxTranslatedCode, or a translation that finds no memory,
// leaves the run to the plain loop.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"

// One instruction of a superinstruction row: its opcode and, written TOVIC_FIXED(op, length) in
// a row, the value its Length operand must have there (0: any). The translator places such a
// row only where the code holds that length, so its handler runs with the length as a constant
// (ExecWithLength), and the compiler sees the stack slots that the row's instructions share.
//
// A release's first half written TOVIC_RELEASED(op, tail) in a row takes its second half `tail`
// with it: the row goes on after both when the release skipped its second half (no destructor
// ran, or a quiet one ran inline together with the second half), and ends when a destructor is
// called (it returns to the second half's own entry) or a route is taken.
struct KFusedStep {
    KVMOp Op;
    uint32_t Length = 0;
    bool HasTail = false;
    KVMOp Tail{};
    constexpr KFusedStep(KVMOp op, uint32_t length = 0) : Op(op), Length(length) {}  // NOLINT: a plain op converts
    static constexpr KFusedStep Released(KVMOp op, KVMOp tail) {
        KFusedStep step(op);
        step.HasTail = true;
        step.Tail = tail;
        return step;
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

// The dispatch number of a superinstruction in the translated form.
constexpr uint16_t FusedDispatch(KFusedOp op) { return static_cast<uint16_t>(kVMOpcodeCount + static_cast<uint16_t>(op)); }
// Entries of the translated loop's dispatch table.
inline constexpr uint32_t kDispatchCount = kVMOpcodeCount + kFusedOpCount;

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
    static std::span<const KVMOp> FusedOps(KFusedOp op);
    // The Length operand the row fixes for its k-th instruction (0: any).
    static uint32_t FusedLength(KFusedOp op, size_t k);
    // Does the row's k-th instruction take the second half of a release with it, and which?
    static bool FusedHasTail(KFusedOp op, size_t k);
    static KVMOp FusedTail(KFusedOp op, size_t k);

private:
    std::unique_ptr<uint16_t[]> entries_;
};
