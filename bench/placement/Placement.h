// The translator's placement over one image's code, as the run loop meets it: the entry of the
// translated form at each offset (vm/Translator.h) and, at each instruction where the translator
// placed something other than the plain opcode, the instructions that entry takes there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "vm/Translator.h"

// One instruction an entry takes, in the order the entry runs them.
struct KEntryStep {
    uint32_t At = 0;         // its code offset
    bool TakesTail = false;  // a release that takes its second half, directly after it, with it
};

struct KPlacedEntry {
    uint32_t Offset = 0;
    uint16_t Entry = 0;  // a dispatch number of the translated form
    std::vector<KEntryStep> Steps;
};

class KPlacement {
public:
    // Translates the code with the translator itself; throws std::runtime_error when it makes no
    // translated form (a code too large for one).
    explicit KPlacement(std::span<const uint8_t> code);

    std::span<const uint8_t> Code() const { return code_; }
    // The entry the translated loop dispatches to at `offset` (the invalid opcode 0 past the code).
    uint16_t EntryAt(uint32_t offset) const { return offset < code_.size() ? form_.At(offset) : 0; }
    // The instructions where it is not the plain opcode, in their order.
    const std::vector<KPlacedEntry> &Placed() const { return placed_; }
    // The one at `offset`; null where the plain opcode stands or no instruction starts.
    const KPlacedEntry *PlacedAt(uint32_t offset) const;

private:
    std::vector<KEntryStep> StepsOf(uint32_t offset, uint16_t entry) const;

    std::span<const uint8_t> code_;
    KTranslatedCode form_;
    std::vector<KPlacedEntry> placed_;
    std::unordered_map<uint32_t, size_t> indexOf_;
};

constexpr bool IsFusedDispatch(uint16_t entry) {
    return entry >= kVMOpcodeCount && entry < kVMOpcodeCount + kFusedOpCount;
}

// The name of an entry: its row's, its accessor call's or its opcode's, as the listings name them.
std::string EntryName(uint16_t entry);
// The listing name of the instruction at `offset`.
std::string InstructionName(std::span<const uint8_t> code, uint32_t offset);
