#include "vm/Translator.h"

#include <algorithm>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "vm/VmMemory.h"

namespace {

// The longest row: a whole statement of the compiler's code shape.
constexpr int kMaxFusedLength = 32;

// No pointers in a row (its name is kept apart): the table stays read-only data, which the dynamic
// loader never writes to, so a run pages in only the parts of it the translation reads.
struct KFusedRow {
    KVMOp Ops[kMaxFusedLength];
    uint32_t Lengths[kMaxFusedLength];  // a fixed Length operand, or 0
    bool HasTails[kMaxFusedLength];     // a release's first half that takes its second half
    KVMOp Tails[kMaxFusedLength];
    int Count;
};

template <size_t n> constexpr KFusedRow MakeRow(const KFusedStep (&steps)[n]) {
    static_assert(n <= kMaxFusedLength, "a superinstruction row is longer than kMaxFusedLength");
    KFusedRow row{{}, {}, {}, {}, static_cast<int>(n)};
    for (size_t k = 0; k < n; ++k) {
        row.Ops[k] = steps[k].Op;
        row.Lengths[k] = steps[k].Length;
        row.HasTails[k] = steps[k].HasTail;
        row.Tails[k] = steps[k].Tail;
    }
    return row;
}

#define TOVIC_FUSED(name, ...) MakeRow({__VA_ARGS__}),
using enum KVMOp;
constexpr KFusedRow kFusedRows[] = {
#include "vm/Superinstructions.def"
};

static_assert(std::size(kFusedRows) == kFusedOpCount);

#define TOVIC_FUSED(name, ...) #name,
constexpr const char *kFusedRowNames[] = {
#include "vm/Superinstructions.def"
};

// The rows grouped by their first instruction, in their order, so that the walk tries at each
// instruction only the rows that can start there.
struct KRowsByFirstOp {
    uint16_t Begin[kVMOpcodeCount + 1] = {};
    uint16_t Rows[kFusedOpCount] = {};

    constexpr KRowsByFirstOp() {
        for (const KFusedRow &row : kFusedRows) ++Begin[VMOpByte(row.Ops[0]) + 1];
        for (uint32_t op = 0; op < kVMOpcodeCount; ++op) Begin[op + 1] += Begin[op];
        uint16_t next[kVMOpcodeCount] = {};
        for (uint32_t op = 0; op < kVMOpcodeCount; ++op) next[op] = Begin[op];
        for (uint16_t row = 0; row < kFusedOpCount; ++row) Rows[next[VMOpByte(kFusedRows[row].Ops[0])]++] = row;
    }
    std::span<const uint16_t> Of(uint8_t op) const { return {Rows + Begin[op], Rows + Begin[op + 1]}; }
};
constexpr KRowsByFirstOp kRowsByFirstOp;

// Where control may arrive other than by falling through from the instruction before: the
// targets of jumps and routes, and the places calls and released destructors return to. For
// each target it keeps where control comes from (a jump's or route's instruction, or
// kFromElsewhere), so that a row may reach over a target that only its own earlier instructions
// lead to: such a jump leaves the row, and the loop goes on at the target's own entry, as it
// would after the instructions run one by one.
class KTargets {
public:
    static constexpr uint32_t kFromElsewhere = UINT32_MAX;

    explicit KTargets(uint32_t size) : marks_(size, false) {}
    void Mark(int64_t offset, uint32_t from = kFromElsewhere) {
        if (offset < 0 || offset >= static_cast<int64_t>(marks_.size())) return;
        marks_[static_cast<size_t>(offset)] = true;
        arrivals_.push_back({static_cast<uint32_t>(offset), from});
    }
    // Once every target is marked.
    void Seal() { std::sort(arrivals_.begin(), arrivals_.end()); }
    // Is `offset` a target that control reaches otherwise than from the instructions in
    // [rowStart, offset) (the row's instructions before it)?
    bool CutsRowAt(uint32_t offset, uint32_t rowStart) const {
        if (!marks_[offset]) return false;
        const auto first = std::lower_bound(arrivals_.begin(), arrivals_.end(), std::pair<uint32_t, uint32_t>{offset, 0});
        for (auto it = first; it != arrivals_.end() && it->first == offset; ++it) {
            if (it->second < rowStart || it->second >= offset) return true;
        }
        return false;
    }

private:
    std::vector<bool> marks_;
    std::vector<std::pair<uint32_t, uint32_t>> arrivals_;  // (target, where from), sorted by Seal
};

// The first half of a release: it may call a destructor that returns into its second half.
bool IsReleaseFirstHalf(const KVMOpInfo &info) { return std::string_view(info.Name).ends_with("_1"); }

// Does control come back after this instruction from somewhere else (a call's return, a
// destructor called by the first half of a release returning into its second half)?
bool ReturnsAfter(KVMOp op, const KVMOpInfo &info) {
    return op == KVMOp::Call || op == KVMOp::CallVirtual || IsReleaseFirstHalf(info);
}

void MarkTargets(const uint8_t *code, uint32_t offset, uint32_t size, KTargets &targets) {
    const auto op = static_cast<KVMOp>(code[offset]);
    const KVMOpInfo &info = VMOpInfo(op);
    for (int i = 0; i < info.OperandCount; ++i) {
        const KVMOperandInfo &operand = info.Operands[i];
        if (operand.Kind != KVMOperandKind::Code && operand.Kind != KVMOperandKind::Route) continue;
        const uint8_t *at = code + offset + operand.Offset;
        const int32_t displacement = operand.Type == KVMOperandType::I16 || operand.Type == KVMOperandType::U16
                                         ? int32_t{ReadI16(at)}
                                         : ReadI32(at);
        // A route or jump to the instruction's own end arrives where falling through does: the
        // rest of a sequence runs after it just the same, so it makes no target.
        if (displacement != static_cast<int32_t>(size)) targets.Mark(int64_t{offset} + displacement, offset);
    }
    if (op == KVMOp::E_PrepareCallEvent) targets.Mark(offset);  // its handler's Return comes back to it
    if (ReturnsAfter(op, info)) targets.Mark(int64_t{offset} + size);
    if (IsReleaseFirstHalf(info)) {
        // A release that calls no destructor skips its second half, whichever of the two it is:
        // control comes there from the release itself.
        for (const KVMOp second : {KVMOp::DestructorTail_2, KVMOp::E_DestructorTail_2})
            targets.Mark(int64_t{offset} + size + kVMOpSize[VMOpByte(second)], offset);
    }
}

// The instruction starts met walking the code from its first byte. A byte that starts no
// instruction (an invalid opcode, a CallLibrary whose size is damaged, an instruction cut by
// the end) is stepped over alone.
std::vector<uint32_t> WalkInstructions(const uint8_t *code, uint32_t size, KTargets &targets) {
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
        MarkTargets(code, offset, length, targets);
        offset += length;
    }
    return starts;
}

// Does row `row` start at starts[i]?
bool RowMatches(const KFusedRow &row, const uint8_t *code, const std::vector<uint32_t> &starts, size_t i,
                const KTargets &targets) {
    size_t j = i;  // the instruction of the walk for the row's k-th
    for (int k = 0; k < row.Count; ++k, ++j) {
        if (j >= starts.size()) return false;
        const uint32_t at = starts[j];
        if (code[at] != VMOpByte(row.Ops[k])) return false;
        if (row.Lengths[k] != 0 && ReadU32(code + at + FindOperand(row.Ops[k], "Length")->Offset) != row.Lengths[k]) return false;
        // Each instruction must directly follow the one before, and only the first may be arrived
        // at, but by the row's own jumps and routes forward.
        if (k > 0 && (targets.CutsRowAt(at, starts[i]) || at != starts[j - 1] + kVMOpSize[code[starts[j - 1]]]))
            return false;
        // A release's second half, taken with its first: the row never runs it itself (the
        // release runs it, or skips it), so a destructor returning to it arrives at its own entry.
        if (row.HasTails[k]) {
            if (++j >= starts.size() || starts[j] != at + kVMOpSize[code[at]] || code[starts[j]] != VMOpByte(row.Tails[k]))
                return false;
        }
    }
    return true;
}

// Rows the generic match never places: the translator puts them where a wider shape holds.
bool IsPlacedByShape(uint16_t row) { return row == static_cast<uint16_t>(KFusedOp::QuietDestructor); }

// Does a quiet destructor start at starts[i]: Exception_PushHide, then a NoExceptionJump (which,
// the exception just hidden, always jumps) to an Exception_Pop followed by a Return?
bool IsQuietDestructor(const uint8_t *code, const std::vector<uint32_t> &starts, size_t i, const KTargets &targets) {
    constexpr KFusedOp row = KFusedOp::QuietDestructor;
    if (!RowMatches(kFusedRows[static_cast<uint16_t>(row)], code, starts, i, targets)) return false;
    const uint32_t jump = starts[i + 1];
    const int64_t target = int64_t{jump} + ReadI32(code + jump + KVMOp_NoExceptionJump::Jump);
    // The pop and the return must be instructions of the walk (not operand bytes).
    const auto at = std::lower_bound(starts.begin(), starts.end(), target);
    return at != starts.end() && *at == target && at + 1 != starts.end() && at[1] == target + 1 &&
           code[target] == VMOpByte(KVMOp::Exception_Pop) && code[target + 1] == VMOpByte(KVMOp::Return);
}

}  // namespace

KTranslatedCode KTranslatedCode::Translate(const uint8_t *code, uint32_t size) {
    KTranslatedCode result;
    if (size > kMaxTranslatedCode) return result;
    try {
        const uint32_t entries = size + kFooterSize;
        result.entries_ = std::make_unique<uint16_t[]>(entries);  // zeros: the invalid opcode 0
        for (uint32_t offset = 0; offset < size; ++offset) result.entries_[offset] = code[offset];
        KTargets targets(size);
        const std::vector<uint32_t> starts = WalkInstructions(code, size, targets);
        targets.Seal();
        // The longest row that matches wins; of rows as long, the earlier.
        for (size_t i = 0; i < starts.size(); ++i) {
            int best = 0;
            for (const uint16_t row : kRowsByFirstOp.Of(code[starts[i]])) {
                if (IsPlacedByShape(row) || kFusedRows[row].Count <= best ||
                    !RowMatches(kFusedRows[row], code, starts, i, targets))
                    continue;
                best = kFusedRows[row].Count;
                result.entries_[starts[i]] = FusedDispatch(static_cast<KFusedOp>(row));
            }
            if (IsQuietDestructor(code, starts, i, targets))
                result.entries_[starts[i]] = FusedDispatch(KFusedOp::QuietDestructor);
        }
    } catch (const std::bad_alloc &) {
        result.entries_.reset();
    }
    return result;
}

const char *KTranslatedCode::FusedName(KFusedOp op) { return kFusedRowNames[static_cast<uint16_t>(op)]; }

std::span<const KVMOp> KTranslatedCode::FusedOps(KFusedOp op) {
    const KFusedRow &row = kFusedRows[static_cast<uint16_t>(op)];
    return {row.Ops, static_cast<size_t>(row.Count)};
}

uint32_t KTranslatedCode::FusedLength(KFusedOp op, size_t k) {
    return kFusedRows[static_cast<uint16_t>(op)].Lengths[k];
}

bool KTranslatedCode::FusedHasTail(KFusedOp op, size_t k) { return kFusedRows[static_cast<uint16_t>(op)].HasTails[k]; }

KVMOp KTranslatedCode::FusedTail(KFusedOp op, size_t k) { return kFusedRows[static_cast<uint16_t>(op)].Tails[k]; }
