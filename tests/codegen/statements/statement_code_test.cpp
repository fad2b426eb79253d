#include <gtest/gtest.h>

#include <memory>

#include "StatementTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/expressions/BuiltExp.h"
#include "codegen/statements/BlockCode.h"
#include "codegen/statements/StatementCode.h"
#include "core/Kexceptions.h"
#include "model/Statements.h"
#include "support/CodegenEngine.h"
#include "vm/VmMemory.h"

namespace {

TEST_F(StatementCodeTest, AnEmptyEndlessLoopIsOneJumpToItself) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) ;"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    EXPECT_EQ(body.Body, Code({Jump(0)}));
    EXPECT_TRUE(body.Routes.empty());
    EXPECT_FALSE(body.HasReturn);
}

// A return throws the prebuilt return object: the push's operand is the distance from the
// instruction to the object's reference, 4 bytes into the object, in the objects area right
// before the code; the throw's route goes to the routine's list.
TEST_F(StatementCodeTest, AReturnThrowsThePrebuiltObjectAlongTheRoutinesList) {
    const KCompiledBody body = CompileBody(Procedure("return;"), 200);
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    ASSERT_EQ(body.ObjsSize, 36);
    ASSERT_EQ(body.ReturnObj, 24);
    EXPECT_EQ(body.Body, Code({Op(KVMOp::AssemblyOff_Push, KVMOp_AssemblyOff_Push::AssemblyOff, -208), Throw(8)}));
    EXPECT_EQ(body.Routes, (Routes{{8, 1}}));
    EXPECT_TRUE(body.HasReturn);
    EXPECT_TRUE(body.ClassLinks.empty());
}

TEST_F(StatementCodeTest, ALoopBodyWithOnlyContinueGetsTheContinueTestAndARoutedJump) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) continue;"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes expected = Concat({Code({PushPrebuilt(body, body.ContinueObj, 0), Throw(8), NoExceptionJump(49)}),
                                   ClassTest(body, u"ExceptionForContinue"),
                                   Code({FalseJump(17), Op(KVMOp::Exception_Drop), Jump(16), Jump(16), Jump(-65)})});
    EXPECT_EQ(body.Body, expected);
    EXPECT_EQ(body.Routes, (Routes{{57, 4}}));  // other exceptions leave the loop
    EXPECT_EQ(body.ClassLinks, (std::vector<int32_t>{32}));
}

TEST_F(StatementCodeTest, ALoopBodyWithOnlyBreakJumpsToTheLoopEnd) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) break;"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes expected = Concat({Code({PushPrebuilt(body, body.BreakObj, 0), Throw(8), NoExceptionJump(49)}),
                                   ClassTest(body, u"ExceptionForBreak"),
                                   Code({FalseJump(17), Op(KVMOp::Exception_Drop), Jump(24), Jump(16), Jump(-65)})});
    EXPECT_EQ(body.Body, expected);
    EXPECT_EQ(body.Routes, (Routes{{57, 4}}));
}

TEST_F(StatementCodeTest, BreakAndContinueInOneBodyShareOneRoutedJump) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) { break; continue; }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes expected =
        Concat({Code({PushPrebuilt(body, body.BreakObj, 0), Throw(24), PushPrebuilt(body, body.ContinueObj, 16),
                      Throw(8), NoExceptionJump(82)}),
                ClassTest(body, u"ExceptionForBreak"), Code({FalseJump(17), Op(KVMOp::Exception_Drop), Jump(57)}),
                ClassTest(body, u"ExceptionForContinue"),
                Code({FalseJump(17), Op(KVMOp::Exception_Drop), Jump(16), Jump(16), Jump(-114)})});
    EXPECT_EQ(body.Body, expected);
    EXPECT_EQ(body.Routes, (Routes{{106, 4}}));
    EXPECT_EQ(body.ClassLinks, (std::vector<int32_t>{48, 81}));
}

// A break belongs to the innermost loop: the outer loop writes no handler and passes the inner
// loop's routed Jump on to its own enclosing list.
TEST_F(StatementCodeTest, ABreakInANestedLoopSetsOnlyTheInnerLoopsFlag) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) { for (;;) break; }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes expected =
        Concat({Code({PushPrebuilt(body, body.BreakObj, 0), Throw(8), NoExceptionJump(49)}),
                ClassTest(body, u"ExceptionForBreak"),
                Code({FalseJump(17), Op(KVMOp::Exception_Drop), Jump(24), Jump(24), Jump(-65), Jump(-73)})});
    EXPECT_EQ(body.Body, expected);
    EXPECT_EQ(body.Routes, (Routes{{57, 4}}));
}

// try with only a finally part: no NoExceptionJump; the part saves the pending exception, runs,
// releases the saved one when it ends with its own, or restores it; E_ExceptionJump goes on.
TEST_F(StatementCodeTest, ATryWithOnlyAFinallyPartSavesAndRestoresThePendingException) {
    const Bytes finallyPart = Code({Op(KVMOp::Exception_PushHide), NoExceptionJump(18), Op(KVMOp::SL_SafeRefRemove_1),
                                    Op(KVMOp::DestructorTail_2), Jump(9), Op(KVMOp::Exception_Pop)});
    {
        const KCompiledBody body = CompileBody(Procedure("try { } finally { }"));
        ASSERT_EQ(body.Outcome, u"pass 1 done");
        EXPECT_EQ(body.Body, Concat({finallyPart, Code({ExceptionJump(8)})}));
        EXPECT_EQ(body.Routes, (Routes{{20, 1}}));
    }
    {
        // The return in the try block leads to the finally part, then on.
        const KCompiledBody body = CompileBody(Procedure("try { return; } finally { }"));
        ASSERT_EQ(body.Outcome, u"pass 1 done");
        EXPECT_EQ(body.Body, Concat({Code({PushPrebuilt(body, body.ReturnObj, 0), Throw(8)}), finallyPart,
                                     Code({ExceptionJump(8)})}));
        EXPECT_EQ(body.Routes, (Routes{{36, 1}}));
        EXPECT_TRUE(body.HasReturn);
    }
}

// A try statement without locals and parts keeps no list: its statements route into the
// enclosing one, and it still ends with E_ExceptionJump.
TEST_F(StatementCodeTest, ATryWithoutLocalsAndPartsIsTransparent) {
    const KCompiledBody body = CompileBody(Procedure("try { return; }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    EXPECT_EQ(body.Body, Code({PushPrebuilt(body, body.ReturnObj, 0), Throw(16), ExceptionJump(8)}));
    EXPECT_EQ(body.Routes, (Routes{{8, 1}, {16, 1}}));
}

// A block without locals writes no release code and no E_ExceptionJump.
TEST_F(StatementCodeTest, ABlockWithoutLocalsIsTransparent) {
    const KCompiledBody body = CompileBody(Procedure("{ { return; } }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    EXPECT_EQ(body.Body, Code({PushPrebuilt(body, body.ReturnObj, 0), Throw(8)}));
    EXPECT_EQ(body.Routes, (Routes{{8, 1}}));
}

// The debug hooks add points and comment lines, never code.
TEST_F(StatementCodeTest, DebugHooksLeaveTheCodeAsItIs) {
    const std::string source = Procedure("for (;;) { break; continue; } try { return; } finally { }");
    const KCompiledBody plain = CompileBody(source);
    const KCompiledBody debug = CompileBody(source, 0, true);
    ASSERT_EQ(plain.Outcome, u"pass 1 done");
    ASSERT_EQ(debug.Outcome, u"pass 1 done");
    EXPECT_EQ(debug.Body, plain.Body);
    EXPECT_EQ(plain.DebugPoints, 0);
    EXPECT_GT(debug.DebugPoints, 4);
}

TEST(BlockWindTest, RoutesLeadToTheEndOfTheCodeAndTheListEmpties) {
    KEngineWithCodegen engine;
    KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
    const Bytes filler(50, 0);
    AppendInstruction(code, nullptr, filler.data(), uint32_t(filler.size()));
    KRtStackWind routes;
    routes.Append(10, 0, 1);
    routes.Append(30, 0, 4);
    BuildBlockWindToAssembly(&engine, routes);
    EXPECT_EQ(ReadI32(code.Block() + 11), 40);
    EXPECT_EQ(ReadI32(code.Block() + 34), 20);
    EXPECT_EQ(routes.Count(), 0);
    BuildBlockWindToAssembly(&engine, routes);  // an empty list writes nothing
    EXPECT_EQ(code.End(), 50);
}

TEST(BlockWindTest, ARouteOutsideTheCodeIsAnInternalError) {
    KEngineWithCodegen engine;
    KRtStackWind routes;
    routes.Append(0, 0, 1);
    EXPECT_THROW(BuildBlockWindToAssembly(&engine, routes), EKUnexpectedExecutionPoint);
}

// A compiled expression (an initialiser) is appended as it is, its routes moved to their final
// positions in the enclosing list.
TEST(StatementDispatchTest, ACompiledExpressionIsAppendedWithItsRoutes) {
    KEngineWithCodegen engine;
    KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
    const Bytes filler(40, 0);
    AppendInstruction(code, nullptr, filler.data(), uint32_t(filler.size()));
    auto chunk = std::make_unique<KBytecode>();
    auto chunkRoutes = std::make_unique<KRtStackWind>();
    AppendInstruction(*chunk, nullptr, Op(KVMOp::PushInt, KVMOp_PushInt::Value, 7));
    AppendInstruction(*chunk, chunkRoutes.get(), KInstruction(KVMOp::E_ExceptionJump), KWindRecord::Routed());
    KScriptBuiltExp built(std::move(chunk), std::move(chunkRoutes));
    KRtStackWind routes;
    bool hasReturn = false;
    BuildAssemblyMethodBody(&engine, nullptr, &built, nullptr, nullptr, nullptr, &routes, nullptr, hasReturn);
    EXPECT_EQ(Bytes(code.Block() + 40, code.Block() + code.End()),
              Code({Op(KVMOp::PushInt, KVMOp_PushInt::Value, 7), ExceptionJump(0)}));
    ASSERT_EQ(routes.Count(), 1);
    EXPECT_EQ(routes[0].Position, 48);
    EXPECT_EQ(routes[0].RouteOffset, 1);
    EXPECT_EQ(built.Code->End(), 16);  // the chunk stays for the next append
}

// An else part is reached through its if statement only; any kind without a rule is an internal
// error.
TEST(StatementDispatchTest, AKindWithoutARuleIsAnInternalError) {
    KEngineWithCodegen engine;
    KRtStackWind routes;
    bool hasReturn = false;
    KScriptObjElse otherwise(EmptyLexeme);
    EXPECT_THROW(
        BuildAssemblyMethodBody(&engine, nullptr, &otherwise, nullptr, nullptr, nullptr, &routes, nullptr, hasReturn),
        EKUnexpectedExecutionPoint);
    KScriptObjBreak outsideLoop(EmptyLexeme);
    EXPECT_THROW(
        BuildAssemblyMethodBody(&engine, nullptr, &outsideLoop, nullptr, nullptr, nullptr, &routes, nullptr, hasReturn),
        EKUnexpectedExecutionPoint);
    EXPECT_EQ(engine.Codegen->Assembly.AssemblyCode.End(), 0);
}

}  // namespace
