#include "Placement.h"

#include <stdexcept>

#include "vm/AccessorCalls.h"
#include "vm/VmMemory.h"

namespace {

KFusedOp FusedOf(uint16_t entry) { return static_cast<KFusedOp>(entry - kVMOpcodeCount); }

uint32_t SizeAt(std::span<const uint8_t> code, uint32_t offset) { return VMInstructionSize(code.data() + offset); }

// A row's steps follow one another, each past the second half of a release it takes, or where the
// jump or route of a step the row follows leads.
std::vector<KEntryStep> RowSteps(std::span<const uint8_t> code, uint32_t offset, KFusedOp row) {
    std::vector<KEntryStep> steps;
    uint32_t at = offset;
    const std::vector<KVMOp> ops = KTranslatedCode::FusedOps(row);
    for (size_t k = 0; k < ops.size(); ++k) {
        const bool tail = KTranslatedCode::FusedHasTail(row, k);
        steps.push_back({at, tail});
        if (KTranslatedCode::FusedTaken(row, k)) {
            at += ReadI32(code.data() + at + TargetOperandOffset(ops[k]));
            continue;
        }
        at += SizeAt(code, at);
        if (tail) at += SizeAt(code, at);
    }
    return steps;
}

// An accessor call's steps run through its call site up to the Call, the body the Call reaches up
// to its Return, then the call site after the Call; each past the second half of a release it takes
// (skipped when no destructor runs), or where the jump of a step the row follows leads.
std::vector<KEntryStep> AccessorSteps(std::span<const uint8_t> code, uint32_t offset, KAccessorCall call) {
    std::vector<KEntryStep> steps;
    uint32_t at = offset;
    uint32_t back = 0;  // the call site's instruction after the Call
    for (const KFusedStep &step : AccessorCallSteps(call)) {
        steps.push_back({at, step.HasTail});
        uint32_t next = at + SizeAt(code, at);
        if (step.Taken) {
            next = static_cast<uint32_t>(int64_t{at} + ReadI32(code.data() + at + TargetOperandOffset(step.Op)));
        } else if (step.Op == KVMOp::Call) {
            back = next;
            next = static_cast<uint32_t>(int64_t{at} + ReadI32(code.data() + at + KVMOp_Call::AssemblyDelta));
        } else if (step.Op == KVMOp::Return) {
            next = back;
        }
        if (step.HasTail) next += SizeAt(code, next);
        at = next;
    }
    return steps;
}

}  // namespace

KPlacement::KPlacement(std::span<const uint8_t> code)
    : code_(code), form_(KTranslatedCode::Translate(code.data(), static_cast<uint32_t>(code.size()))) {
    if (form_.Empty()) throw std::runtime_error("the translator made no translated form of this code");
    for (const uint32_t offset : KTranslatedCode::InstructionStarts(code.data(), static_cast<uint32_t>(code.size()))) {
        const uint16_t entry = form_.At(offset);
        if (entry == code_[offset]) continue;
        indexOf_.emplace(offset, placed_.size());
        placed_.push_back({offset, entry, StepsOf(offset, entry)});
    }
}

const KPlacedEntry *KPlacement::PlacedAt(uint32_t offset) const {
    const auto it = indexOf_.find(offset);
    return it == indexOf_.end() ? nullptr : &placed_[it->second];
}

std::vector<KEntryStep> KPlacement::StepsOf(uint32_t offset, uint16_t entry) const {
    if (IsFusedDispatch(entry)) return RowSteps(code_, offset, FusedOf(entry));
    if (IsAccessorDispatch(entry)) return AccessorSteps(code_, offset, AccessorCallOf(entry));
    return {{offset, false}};  // a release that calls its destructor as the plain loop does
}

std::string EntryName(uint16_t entry) {
    if (IsFusedDispatch(entry)) return KTranslatedCode::FusedName(FusedOf(entry));
    if (IsAccessorDispatch(entry)) return AccessorCallName(AccessorCallOf(entry));
    if (entry == kReleaseCallingDispatch) return "ReleaseCallingDestructor";
    const char *name = entry < kVMOpcodeCount ? kVMOpTable[entry].Name : nullptr;
    return name != nullptr ? name : "opcode" + std::to_string(entry);
}

std::string InstructionName(std::span<const uint8_t> code, uint32_t offset) { return EntryName(code[offset]); }
