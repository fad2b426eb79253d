// The instruction set, derived from Opcodes.def: the opcode enumeration, the table of sizes,
// names and operand layouts, and one layout struct per instruction.
//
//   KVMOp::PushInt                      the opcode
//   KVMOp_PushInt::Value                byte offset of the operand Value (4)
//   KVMOp_PushInt::OpLength             the instruction's size in bytes (8)
//   kVMOpTable[op]                      name, size, operands of any opcode byte
//   IsRunnableOpcode(op)                false for the invalid opcodes: the numbers without a row
//                                       and the TOVIC_OP_NOT_RUN rows
//
// Code, Route and Image operands are displacements from the instruction's first byte; read
// them as signed values (ReadI32, or ReadI16 for the 16-bit jumps) whatever their stored type.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class KVMOp : uint8_t {
#define TOVIC_OP(number, name, size, ...) name = number,
#include "vm/Opcodes.def"
};

// Stored width and signedness of an operand.
enum class KVMOperandType : uint8_t { I16, U16, I32, U32, F64 };

// What an operand counts (see Opcodes.def).
enum class KVMOperandKind : uint8_t { Value, Code, Route, Image };

struct KVMOperandInfo {
    uint8_t Offset = 0;
    KVMOperandType Type = KVMOperandType::I32;
    KVMOperandKind Kind = KVMOperandKind::Value;
    const char *Name = nullptr;
};

inline constexpr int kVMMaxOperands = 4;

// What an instruction does to the stack when it completes (goes on to the next instruction, or
// jumps, calls, returns or routes), and how it meets exceptions: the fourth column of Opcodes.def.
// The first half of a release is described with its second half skipped (no destructor ran).
struct KVMOpEffect {
    enum class KStack : uint8_t {
        Keeps,          // SP stays: it works in place, or sets DP, a variable or the pending exception
        Pushes,         // SP grows by Bytes
        Removes,        // SP shrinks by Bytes
        PushesLength,   // SP grows by its Length operand
        RemovesLength,  // SP shrinks by its Length operand
        Varies,         // by more than the instruction alone tells (a call of a native method, ...)
    };
    KStack Stack = KStack::Varies;
    uint8_t Bytes = 0;
    bool Raises = false;  // it can raise a machine exception (ExceptionNoObject, ...) and take its route
    bool Routes = false;  // it takes its route whenever an exception is pending when it runs

    constexpr KVMOpEffect operator|(KVMOpEffect flags) const {
        KVMOpEffect joined = *this;
        joined.Raises = Raises || flags.Raises;
        joined.Routes = Routes || flags.Routes;
        return joined;
    }
};

// The words of the effect column.
namespace tovic_opcode_effects {
using KStack = KVMOpEffect::KStack;
inline constexpr KVMOpEffect Keeps{KStack::Keeps};
constexpr KVMOpEffect Pushes(uint8_t bytes) { return {KStack::Pushes, bytes}; }
constexpr KVMOpEffect Removes(uint8_t bytes) { return {KStack::Removes, bytes}; }
inline constexpr KVMOpEffect PushesLength{KStack::PushesLength};
inline constexpr KVMOpEffect RemovesLength{KStack::RemovesLength};
inline constexpr KVMOpEffect Varies{KStack::Varies};
inline constexpr KVMOpEffect Raises{KStack::Keeps, 0, true, false};
inline constexpr KVMOpEffect Routes{KStack::Keeps, 0, false, true};
}  // namespace tovic_opcode_effects

struct KVMOpInfo {
    const char *Name = nullptr;  // null: no instruction has this number
    const char16_t *Name16 = nullptr;
    uint8_t Size = 0;   // 0: variable, the instruction's OpSize operand
    bool Runs = false;  // the interpreter executes it
    KVMOpEffect Effect;
    uint8_t OperandCount = 0;
    KVMOperandInfo Operands[kVMMaxOperands] = {};
};

// CallLibrary: OpSize covers this fixed part, then one 32-bit type code per entry, then the
// byte sizes of the struct-typed entries.
inline constexpr uint32_t kCallLibraryFixedSize = 24;

inline constexpr int kVMOpcodeCount = 256;

namespace tovic_opcodes_detail {
constexpr std::array<KVMOpInfo, kVMOpcodeCount> MakeOpTable() {
    std::array<KVMOpInfo, kVMOpcodeCount> table{};
    using namespace tovic_opcode_effects;
#define TOVIC_OPND(offset, name, type, kind) KVMOperandInfo{offset, KVMOperandType::type, KVMOperandKind::kind, #name},
#define TOVIC_OP(number, name, size, effect, ...)                                                                      \
    table[number] = KVMOpInfo{#name, u"" #name, size, true, effect, 0, {__VA_ARGS__}};
#define TOVIC_OP_NOT_RUN(number, name, size, effect, ...)                                                              \
    table[number] = KVMOpInfo{#name, u"" #name, size, false, effect, 0, {__VA_ARGS__}};
#include "vm/Opcodes.def"
#undef TOVIC_OPND
    for (KVMOpInfo &info : table) {
        while (info.OperandCount < kVMMaxOperands && info.Operands[info.OperandCount].Name) ++info.OperandCount;
    }
    return table;
}

constexpr std::array<uint8_t, kVMOpcodeCount> MakeSizeTable() {
    std::array<uint8_t, kVMOpcodeCount> sizes{};
    const auto table = MakeOpTable();
    for (int op = 0; op < kVMOpcodeCount; ++op) sizes[op] = table[op].Size;
    return sizes;
}

constexpr std::array<bool, kVMOpcodeCount> MakeRunnableTable() {
    std::array<bool, kVMOpcodeCount> runs{};
    const auto table = MakeOpTable();
    for (int op = 0; op < kVMOpcodeCount; ++op) runs[op] = table[op].Runs;
    return runs;
}
}  // namespace tovic_opcodes_detail

// Everything known about each opcode byte; unassigned numbers have a null Name.
inline constexpr std::array<KVMOpInfo, kVMOpcodeCount> kVMOpTable = tovic_opcodes_detail::MakeOpTable();

// Size of each instruction, 0 for unassigned numbers and for CallLibrary.
inline constexpr std::array<uint8_t, kVMOpcodeCount> kVMOpSize = tovic_opcodes_detail::MakeSizeTable();

// True for the opcodes the interpreter executes.
inline constexpr std::array<bool, kVMOpcodeCount> kVMOpRunnable = tovic_opcodes_detail::MakeRunnableTable();

constexpr uint8_t VMOpByte(KVMOp op) { return static_cast<uint8_t>(op); }
constexpr const KVMOpInfo &VMOpInfo(KVMOp op) { return kVMOpTable[VMOpByte(op)]; }
constexpr bool IsRunnableOpcode(uint8_t op) { return kVMOpRunnable[op]; }
constexpr bool HasInstruction(uint8_t op) { return kVMOpTable[op].Name != nullptr; }
constexpr bool IsVariableSize(KVMOp op) { return kVMOpSize[VMOpByte(op)] == 0; }

// The bytes SP changes by when `op` completes (pushed > 0, removed < 0), its Length operand being
// `length` (0: not known); kUnknownStackEffect when the instruction alone does not tell.
inline constexpr int64_t kUnknownStackEffect = INT64_MIN;
constexpr int64_t StackEffectBytes(KVMOp op, uint32_t length = 0) {
    const KVMOpEffect &effect = VMOpInfo(op).Effect;
    switch (effect.Stack) {
    case KVMOpEffect::KStack::Keeps:
        return 0;
    case KVMOpEffect::KStack::Pushes:
        return effect.Bytes;
    case KVMOpEffect::KStack::Removes:
        return -int64_t{effect.Bytes};
    case KVMOpEffect::KStack::PushesLength:
        return length != 0 ? int64_t{length} : kUnknownStackEffect;
    case KVMOpEffect::KStack::RemovesLength:
        return length != 0 ? -int64_t{length} : kUnknownStackEffect;
    default:
        return kUnknownStackEffect;
    }
}
// Does `op` take its route whenever an exception is pending? After it went on to the next
// instruction, none is pending.
constexpr bool RoutesOnPendingException(KVMOp op) { return VMOpInfo(op).Effect.Routes; }

// The first halves of the releases, each with the second half the compiler writes directly after
// it (a destructor called by the first returns into the second).
#define TOVIC_RELEASES(release)                                                                                        \
    release(DPDrf_SafeAssignRef2Ref_SLDrf_1, E_DestructorTail_2)                                                       \
    release(SLDrf_SafeAssignRef2Ref_SLPDrf_1, DestructorTail_2)                                                        \
    release(DP_AssignRef2Ref_SLDrf_1, E_DestructorTail_2)                                                              \
    release(SL_Assign2Ref_SLPDrf__SL_Nulling_1, DestructorTail_2)                                                      \
    release(Null_Assign2Ref_SLDrf_1, E_DestructorTail_2)                                                               \
    release(DPOffSafeDrf_DecRefCatcher_1, DestructorTail_2)                                                            \
    release(SLSafeDrfOff_DecObjCatcher__SL_Remove_1, DestructorTail_2)                                                 \
    release(E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1, E_DestructorTail_2)                                             \
    release(SL_SafeRefRemove_1, DestructorTail_2)                                                                      \
    release(E_SL_SafeRefRemove_1, E_DestructorTail_2)                                                                  \
    release(BPOffDrf_SafeRefRemove_1, DestructorTail_2)

// The second half of the release whose first half is `op`; `op` itself when it is no release.
constexpr KVMOp ReleaseSecondHalf(KVMOp op) {
#define TOVIC_RELEASE_CASE(first, second)                                                                              \
    if (op == KVMOp::first) return KVMOp::second;
    TOVIC_RELEASES(TOVIC_RELEASE_CASE)
#undef TOVIC_RELEASE_CASE
    return op;
}
constexpr bool IsReleaseFirstHalf(uint8_t op) { return ReleaseSecondHalf(static_cast<KVMOp>(op)) != static_cast<KVMOp>(op); }

// The size of the instruction at `ip` (reads OpSize for CallLibrary); 0 for an unassigned opcode.
uint32_t VMInstructionSize(const uint8_t *ip);

// The operand of `op` named `name`, or null.
const KVMOperandInfo *FindOperand(KVMOp op, const char *name);

// Where `op` holds its Length operand: for tables made at compile time, so that a match reads it
// without looking the operand up by name.
constexpr uint8_t LengthOperandAt(KVMOp op) {
    const KVMOpInfo &info = VMOpInfo(op);
    for (int i = 0; i < info.OperandCount; ++i) {
        if (std::string_view(info.Operands[i].Name) == "Length") return static_cast<uint8_t>(info.Operands[i].Offset);
    }
    throw "a fixed Length on an instruction without a Length operand";
}

// The offset of the operand where `op` leads: its jump (an operand that counts code), else its
// route; 0 for an instruction with neither.
constexpr uint32_t TargetOperandOffset(KVMOp op) {
    const KVMOpInfo &info = VMOpInfo(op);
    for (const KVMOperandKind kind : {KVMOperandKind::Code, KVMOperandKind::Route}) {
        for (int i = 0; i < info.OperandCount; ++i) {
            if (info.Operands[i].Kind == kind) return info.Operands[i].Offset;
        }
    }
    return 0;
}

// One layout struct per instruction: `KVMOp_<name>::<operand>` is the operand's byte offset,
// `Opcode` the opcode and `OpLength` the size (0 for CallLibrary).
#define TOVIC_OPND(offset, name, type, kind) static constexpr uint32_t name = offset;
#define TOVIC_OP(number, name, size, effect, ...)                                                                      \
    struct KVMOp_##name {                                                                                              \
        static constexpr KVMOp Opcode = KVMOp::name;                                                                   \
        static constexpr uint32_t OpLength = size;                                                                     \
        __VA_ARGS__                                                                                                    \
    };
#include "vm/Opcodes.def"
#undef TOVIC_OPND
