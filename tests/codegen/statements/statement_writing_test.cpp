// The sequences statement code is written with: the int-local helpers, run on the machine, and the
// patching of a forward jump, which finds the jump's target operand in the opcode table.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "RunHarness.h"
#include "codegen/code/Bytecode.h"
#include "codegen/statements/StatementWriting.h"
#include "core/Kexceptions.h"
#include "support/CodegenEngine.h"
#include "vm/VmMemory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Write = std::function<void(KScriptEngine *)>;

// The code that `write` appends to a fresh engine's assembly code.
Bytes Written(const Write &write) {
    KEngineWithCodegen engine;
    write(&engine);
    const KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
    return Bytes(code.Block(), code.Block() + code.End());
}

// Runs `code` in a frame with two int locals at offsets 0 and 4, both 0 at first; keeps them in
// static words 0 and 1 and the stack depth above BP afterwards in word 2 (8: just the locals).
KRunOutcome RunWithLocals(const Bytes &code) {
    KTestProgram p;
    p.b.Op(KVMOp::PushNulls).U32(8);
    for (uint8_t byte : code) p.b.Bytes({byte});
    KeepDepth(p.b, 2);
    for (uint32_t local : {0u, 1u}) {
        p.b.Op(KVMOp::BPOffDrf_Push).I32(int32_t(4 * local));
        Keep(p.b, local);
    }
    p.b.Op(KVMOp::Remove).U32(8);
    return p.Run();
}

TEST(StatementWriting, ALoopOfTheLocalHelpersRunsItsBodyAsOftenAsItsCounterSays) {
    // counter = n; while (counter > 0) { runs += 1; counter -= 1; }
    for (const int32_t n : {3, 1, 0, -2}) {
        SCOPED_TRACE(n);
        const Bytes code = Written([n](KScriptEngine *engine) {
            Emit(engine, KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, n));
            EmitStoreTopInLocal(engine, 0);
            const int32_t loop = engine->Codegen->Assembly.AssemblyCode.End();
            EmitCompareLocal(engine, 0, KIntRelation::Greater, 0);
            const int32_t done = Emit(engine, KVMOp::SLBoolDrf_FalseJump__Remove);
            EmitAddToLocal(engine, 4, 1);
            EmitAddToLocal(engine, 0, -1);
            EmitJumpBack(engine, loop);
            PatchToHere(engine, done);
        });
        const KRunOutcome run = RunWithLocals(code);
        EXPECT_EQ(run.Static(0), n > 0 ? 0 : n);
        EXPECT_EQ(run.Static(1), n > 0 ? n : 0);
        EXPECT_EQ(run.Static(2), 8);
    }
}

TEST(StatementWriting, CompareLocalLeavesTheBoolOfEachRelation) {
    struct Case {
        KIntRelation Relation;
        int32_t Below, Equal, Above;  // the bool for the constants 4, 5 and 6 against the local's 5
    };
    const Case cases[] = {
        {KIntRelation::Equal, 0, 1, 0},   {KIntRelation::NotEqual, 1, 0, 1},    {KIntRelation::Less, 0, 0, 1},
        {KIntRelation::LessOrEqual, 0, 1, 1}, {KIntRelation::Greater, 1, 0, 0}, {KIntRelation::GreaterOrEqual, 1, 1, 0},
    };
    for (const Case &c : cases) {
        const int32_t expected[] = {c.Below, c.Equal, c.Above};
        for (int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(int(c.Relation) * 10 + i);
            const Bytes code = Written([&](KScriptEngine *engine) {
                Emit(engine, KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, 5));
                EmitStoreTopInLocal(engine, 0);
                EmitCompareLocal(engine, 0, c.Relation, 4 + i);
                EmitStoreTopInLocal(engine, 4);
            });
            const KRunOutcome run = RunWithLocals(code);
            EXPECT_EQ(run.Static(1), expected[i]);
            EXPECT_EQ(run.Static(2), 8);
        }
    }
}

TEST(StatementWriting, AForwardJumpIsPatchedAtItsOwnTargetOperand) {
    // The conditional false jump carries its route at byte 1 and its target at byte 8.
    const Bytes code = Written([](KScriptEngine *engine) {
        const int32_t jump = Emit(engine, KVMOp::E_SLBoolDrf_FalseJump__Remove);
        Emit(engine, KVMOp::Return);
        PatchToHere(engine, jump);
    });
    ASSERT_EQ(code.size(), 13u);
    EXPECT_EQ(ReadI32(&code[KVMOp_E_SLBoolDrf_FalseJump__Remove::ShortJump]), 13);
    EXPECT_EQ(ReadU32(&code[KVMOp_E_SLBoolDrf_FalseJump__Remove::ExceptionJump]), 0u);
    // A 16-bit jump and an instruction without a jump have no such operand.
    for (const KVMOp op : {KVMOp::ShortJump, KVMOp::PushInt}) {
        KEngineWithCodegen engine;
        const int32_t at = Emit(&engine, op);
        EXPECT_THROW(PatchToHere(&engine, at), EKUnexpectedExecutionPoint) << VMOpInfo(op).Name;
    }
}

}  // namespace
