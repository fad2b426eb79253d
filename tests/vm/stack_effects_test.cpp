// The effect column of the instruction table (Opcodes.def) against the handlers: each instruction
// whose effect the column fixes runs once through its own handler, on a stack and memory where its
// references are live objects (a count of 8, so that no release is the last) and its addresses
// lie in the machine's memory, and moves SP by exactly that effect. The run loop's executors keep
// the stack bytes of whole rows from the column, so a wrong entry would make a row lose or keep
// bytes that its instructions run one by one would not.
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InstructionHarness.h"
#include "support/ForkRun.h"
#include "vm/Cage.h"
#include "vm/ImageFormat.h"
#include "vm/RegisterLayout.h"
#include "vm/ops/AccessorOps.h"
#include "vm/ops/FusedOps.h"

namespace {

constexpr uint32_t kLength = 4;  // every Length operand
constexpr uint32_t kScratchSize = 4096;

// What DP, SLP and SL address when an instruction runs: a live object, or a variable that holds
// a reference to it. Each instruction runs with each choice until one lets it go on.
enum class KRole : uint8_t { Object, Variable };
struct KSetup {
    KRole Dp, Slp, Sl;
};
std::vector<KSetup> Setups() {
    std::vector<KSetup> setups;
    for (const KRole dp : {KRole::Variable, KRole::Object})
        for (const KRole slp : {KRole::Object, KRole::Variable})
            for (const KRole sl : {KRole::Object, KRole::Variable}) setups.push_back({dp, slp, sl});
    return setups;
}

// Runs `op` on a prepared machine and prints how far SP and IP moved and whether an exception is
// pending, as "<sp> <ip> <pending>" on a line of its own; nothing when the handler stopped the
// run (a machine error).
void RunAndPrintEffect(KVMOp op, const KSetup &setup) {
    KInstructionHarness harness;
    const uint32_t scratch = KCage::PlaceBlock(kScratchSize);
    uint8_t *memory = KCage::Host(scratch);
    // The object: its count 8 bytes below it (a count of 1000, so that no release is its last),
    // its class link not null; every other word of the block refers to it, so the variable 8
    // bytes above it holds it too.
    const uint32_t object = scratch + kScratchSize / 2, variable = object + 8;
    for (uint32_t at = 0; at < kScratchSize; at += 4) WriteU32(memory + at, object);
    WriteU32(KCage::Host(object + kObjHeaderWord), 8);
    WriteU32(KCage::Host(object - 8), 1000);
    const auto place = [&](KRole role) { return static_cast<int32_t>(role == KRole::Object ? object : variable); };
    KRegs &r = harness.Regs();
    for (int word = 0; word < 16; ++word) harness.Push(IntBytes(static_cast<int32_t>(object)));
    // A frame whose return address lies in the code block and whose locals refer to the object.
    harness.Push(IntBytes(static_cast<int32_t>(harness.CodeAddr())));
    harness.Push(IntBytes(static_cast<int32_t>(Addr(r.SP) + 4)));
    r.BP = Addr(r.SP);
    for (int word = 0; word < 14; ++word) harness.Push(IntBytes(static_cast<int32_t>(object)));
    harness.Push(IntBytes(place(setup.Slp)));
    harness.Push(IntBytes(place(setup.Sl)));
    r.DP = static_cast<uint32_t>(place(setup.Dp));
    std::memset(harness.Code(), 0, kVMOpSize[VMOpByte(op)]);
    if (const KVMOperandInfo *length = FindOperand(op, "Length")) WriteU32(harness.Code() + length->Offset, kLength);
    const uint8_t *before = r.SP;
    int64_t moved = 0;
    try {
        moved = harness.Execute(op);
    } catch (...) {
        return;
    }
    std::printf("\n%lld %lld %d\n", static_cast<long long>(r.SP - before), static_cast<long long>(moved),
                r.Exception != 0 ? 1 : 0);
}

// The SP that the run of `op` printed moved by, when it completed as an instruction does: it went
// on (past its second half too, for a release that skipped it) or jumped, called, returned or
// routed to IP + 0 (its operands are zero), with no exception raised (E_Throw's is its work);
// nothing otherwise.
std::optional<int64_t> CompletedEffect(KVMOp op, const KChildOutcome &outcome) {
    const std::string &out = outcome.Output;
    if (!outcome.ExitedCleanly() || out.size() < 2) return std::nullopt;
    const size_t line = out.rfind('\n', out.size() - 2);
    long long sp = 0, ip = 0;
    int pending = 0;
    if (line == std::string::npos || std::sscanf(out.c_str() + line + 1, "%lld %lld %d", &sp, &ip, &pending) != 3)
        return std::nullopt;
    const int64_t size = kVMOpSize[VMOpByte(op)];
    const int64_t skipped = IsReleaseFirstHalf(VMOpByte(op)) ? kVMOpSize[VMOpByte(ReleaseSecondHalf(op))] : 0;
    const bool completed = (ip == 0 || ip == size || ip == size + skipped) && (pending == 0 || op == KVMOp::E_Throw);
    return completed ? std::optional<int64_t>(sp) : std::nullopt;
}

// The instructions the executors of rows run, whose effects they take from the column: each must
// be checked here.
bool AnExecutorRuns(KVMOp op) {
    return RegisterStepKindOf(op) != KRegisterStepKind::None || IsAccessorOp(op) ||
           PushesWithRoom(KFusedStep(op, kLength)) || IsRemovalStep(KFusedStep(op, kLength)) ||
           IsReleaseFirstHalf(VMOpByte(op));
}

TEST(StackEffects, EveryFixedEffectIsWhatItsHandlerDoes) {
    std::vector<KVMOp> ops;
    for (int number = 0; number < kVMOpcodeCount; ++number) {
        const KVMOp op = static_cast<KVMOp>(number);
        if (!IsRunnableOpcode(number) || IsVariableSize(op) || op == KVMOp::NormalExit ||
            op == KVMOp::UnhandledExceptionExit)
            continue;
        if (StackEffectBytes(op, kLength) != kUnknownStackEffect) ops.push_back(op);
    }
    const std::vector<KSetup> setups = Setups();
    const std::vector<KChildOutcome> outcomes = RunEachInChild(
        ops.size() * setups.size(),
        [&](size_t job) { RunAndPrintEffect(ops[job / setups.size()], setups[job % setups.size()]); }, 5000);
    std::set<std::string> unchecked;
    for (size_t i = 0; i < ops.size(); ++i) {
        const KVMOp op = ops[i];
        std::optional<int64_t> effect;
        for (size_t k = 0; k < setups.size() && !effect; ++k) effect = CompletedEffect(op, outcomes[i * setups.size() + k]);
        const char *name = VMOpInfo(op).Name;
        if (!effect) {
            if (AnExecutorRuns(op)) ADD_FAILURE() << name << " did not complete in any machine";
            unchecked.insert(name);
            continue;
        }
        EXPECT_EQ(*effect, StackEffectBytes(op, kLength)) << name;
    }
    // Most instructions complete on this machine; the rest need an image (a class row, a string, a
    // heap block).
    EXPECT_LT(unchecked.size(), ops.size() / 4) << testing::PrintToString(unchecked);
}

}  // namespace
