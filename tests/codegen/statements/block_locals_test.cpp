// Blocks with locals and exception parts: their release code (as the variable cleanup writes it)
// and the routes that lead there.
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

class BlockLocalsTest : public StatementCodeTest {
protected:
    // The cast of a caught object to the part's class, its route led `route` bytes on, to the
    // part's release code.
    static Bytes Cast(const KCompiledBody &body, const std::u16string &variable, const std::u16string &className,
                      int32_t route = KVMOp_E_DPDrfObj_Cast::OpLength) {
        KInstruction cast = Op(KVMOp::E_DPDrfObj_Cast, KVMOp_E_DPDrfObj_Cast::AssemblyOff, body.Rows.at(className));
        cast.Set(KVMOp_E_DPDrfObj_Cast::ExceptionJump, route);
        return Code({Op(KVMOp::BPOff_SetDP, KVMOp_BPOff_SetDP::BPOff, body.Frame.at(variable)), cast});
    }
    // A catch-all part's tests that let return, break and continue pass; the part's no-match
    // point lies `noMatch` bytes behind the first test.
    static Bytes ControlFlowTests(const KCompiledBody &body, int32_t noMatch) {
        Bytes tests;
        int32_t at = 0;
        for (const char16_t *name : {u"ExceptionReturn", u"ExceptionForBreak", u"ExceptionForContinue"}) {
            tests = Concat({tests, ClassTest(body, name), Code({FalseJump(16), Jump(noMatch - at - 24)})});
            at += 32;
        }
        return tests;
    }
};

// An inner block's release code runs before the outer one's: the inner block passes a pending
// exception on with E_ExceptionJump; the body block writes none.
TEST_F(BlockLocalsTest, NestedBlocksReleaseTheirLocalsInnerFirst) {
    const KCompiledBody body = CompileBody(Procedure("string s; { string t; return; }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &inner = body.Releases.at(u"t");
    const Bytes &outer = body.Releases.at(u"s");
    ASSERT_FALSE(inner.empty());
    EXPECT_EQ(body.Body, Concat({Code({PushPrebuilt(body, body.ReturnObj, 0), Throw(8)}), inner,
                                 Code({ExceptionJump(8)}), outer}));
    EXPECT_TRUE(body.Routes.empty());
}

// A loop body with a string local and neither break nor continue: after the release code an
// E_ExceptionJump takes a pending exception out of the loop, so it does not run the step and
// enter the body again.
TEST_F(BlockLocalsTest, ALoopBodyWithoutHandlersPassesAPendingExceptionOn) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) { string s; }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &release = body.Releases.at(u"s");
    const int32_t r = Size(release);
    EXPECT_EQ(body.Body, Concat({release, Code({ExceptionJump(16), Jump(-(r + 8))})}));
    EXPECT_EQ(body.Routes, (Routes{{r, 1}}));
}

// With a break handler behind the body, the body block ends with its release code: the handlers
// test the pending exception themselves.
TEST_F(BlockLocalsTest, ALoopBodyWithABreakEndsWithItsReleaseCode) {
    const KCompiledBody body = CompileBody(Procedure("for (;;) { string s; break; }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &release = body.Releases.at(u"s");
    const int32_t r = Size(release);
    EXPECT_EQ(body.Body,
              Concat({Code({PushPrebuilt(body, body.BreakObj, 0), Throw(8)}), release, Code({NoExceptionJump(49)}),
                      ClassTest(body, u"ExceptionForBreak"),
                      Code({FalseJump(17), Op(KVMOp::Exception_Drop), Jump(24), Jump(16), Jump(-(65 + r))})}));
    EXPECT_EQ(body.Routes, (Routes{{57 + r, 4}}));
}

// A catch-all part takes any exception but the three control-flow objects, which go on to the
// end of the chain untouched; its variable of the root class gets no cast.
TEST_F(BlockLocalsTest, ACatchAllPartLetsReturnBreakAndContinuePass) {
    const KCompiledBody body = CompileBody(Procedure("try { return; } exception { }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &release = body.Releases.at(u"value");
    const int32_t end = 128 + Size(release);  // the end of the chain
    EXPECT_EQ(body.Body, Concat({Code({PushPrebuilt(body, body.ReturnObj, 0), Throw(8), NoExceptionJump(end - 16)}),
                                 ControlFlowTests(body, end - 24), Code({Catch(body.Frame.at(u"value"))}), release,
                                 Code({ExceptionJump(8)})}));
    EXPECT_EQ(body.ClassLinks, (std::vector<int32_t>{32, 64, 96}));
    EXPECT_EQ(body.Routes, (Routes{{end, 1}}));
}

// Typed parts: each tests its class, catches and casts; a part that does not match leads to the
// next part's test, a part that caught jumps to the end of the chain; the finally part follows.
TEST_F(BlockLocalsTest, TypedPartsTestCatchCastAndJumpToTheEndOfTheChain) {
    const KCompiledBody body =
        CompileBody(Procedure("try { } exception (Exception e) { } exception (ExceptionNoObject n) { } finally { }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &first = body.Releases.at(u"e");
    const Bytes &second = body.Releases.at(u"n");
    const int32_t re = Size(first);
    const int32_t end = 120 + re + Size(second);
    const Bytes expected = Concat(
        {Code({NoExceptionJump(end)}), ClassTest(body, u"Exception"),
         Code({FalseJump(68 + re - 24), Catch(body.Frame.at(u"e"))}), Cast(body, u"e", u"Exception"), first,
         Code({Jump(end - (60 + re))}), ClassTest(body, u"ExceptionNoObject"),
         Code({FalseJump(end - (84 + re)), Catch(body.Frame.at(u"n"))}), Cast(body, u"n", u"ExceptionNoObject"), second,
         Code({Op(KVMOp::Exception_PushHide), NoExceptionJump(18), Op(KVMOp::SL_SafeRefRemove_1),
               Op(KVMOp::DestructorTail_2), Jump(9), Op(KVMOp::Exception_Pop), ExceptionJump(8)})});
    EXPECT_EQ(body.Body, expected);
    EXPECT_EQ(body.ClassLinks, (std::vector<int32_t>{16, 48, 76 + re, 108 + re}));
    EXPECT_EQ(body.Routes, (Routes{{end + 20, 1}}));
}

// A part typed with the root class takes any object too: no cast, and the control-flow tests
// lead to its no-match point, the next part's test.
TEST_F(BlockLocalsTest, APartTypedWithTheRootClassGetsTheControlFlowTestsAndNoCast) {
    const KCompiledBody body = CompileBody(Procedure("try { } exception (object o) { } exception { }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &first = body.Releases.at(u"o");
    const Bytes &second = body.Releases.at(u"value");
    const int32_t ro = Size(first);
    const int32_t end = 248 + ro + Size(second);
    const int32_t next = 144 + ro;  // the second part's first test
    const Bytes expected = Concat(
        {Code({NoExceptionJump(end)}), ClassTest(body, u"object"), Code({FalseJump(next - 24)}),
         ControlFlowTests(body, next - 32), Code({Catch(body.Frame.at(u"o"))}), first, Code({Jump(end - (136 + ro))}),
         ControlFlowTests(body, end - next), Code({Catch(body.Frame.at(u"value"))}), second, Code({ExceptionJump(8)})});
    EXPECT_EQ(body.Body, expected);
}

// A rethrow in a nested block of a part moves the caught object out of the part's variable onto
// the stack and throws it; its route leads to the part's release code.
TEST_F(BlockLocalsTest, ARethrowMovesTheCaughtObjectOutOfThePartsVariable) {
    const KCompiledBody body = CompileBody(Procedure("try { } exception (Exception e) { { throw; } }"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const Bytes &release = body.Releases.at(u"e");
    const int32_t end = 76 + Size(release);
    EXPECT_EQ(
        body.Body,
        Concat({Code({NoExceptionJump(end)}), ClassTest(body, u"Exception"),
                Code({FalseJump(end - 24), Catch(body.Frame.at(u"e"))}), Cast(body, u"e", u"Exception", 28),
                Code({Op(KVMOp::BPOffDrf_MovePush, KVMOp_BPOffDrf_MovePush::BPOff, body.Frame.at(u"e")), Throw(8)}),
                release, Code({ExceptionJump(8)})}));
}

// Ten thousand exception parts are compiled in a loop, not by recursion.
TEST_F(BlockLocalsTest, AChainOfTenThousandExceptionPartsCompiles) {
    std::string chain = "try { }";
    for (int i = 0; i < 10000; ++i) chain += " exception (Exception e) { }";
    const KCompiledBody body = CompileBody(Procedure(chain));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t part = 60 + Size(body.Releases.at(u"e"));  // with its Jump to the end
    const int32_t end = 8 + 10000 * part - 8;
    ASSERT_EQ(Size(body.Body), end + 8);
    EXPECT_EQ(Bytes(body.Body.begin(), body.Body.begin() + 8), Code({NoExceptionJump(end)}));
    // The first part's false jump leads to the second part's test, its Jump to the end.
    EXPECT_EQ(Bytes(body.Body.begin() + 24, body.Body.begin() + 32), Code({FalseJump(part + 8 - 24)}));
    EXPECT_EQ(Bytes(body.Body.begin() + part, body.Body.begin() + part + 8), Code({Jump(end - part)}));
}

}  // namespace
