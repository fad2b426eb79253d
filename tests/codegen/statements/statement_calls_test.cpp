// Statements whose expressions are names and calls: the code the statement writes around the
// call, and where the call's exception goes.
#include <gtest/gtest.h>

#include <cstdio>

#include "StatementTestSupport.h"

namespace {

std::string Hex(const Bytes &bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

// Static routines of T called by F: B a function of bool, G a procedure.
const std::string Callees = "class T { static bool B() { } static G() { } static F() { ";

// A procedure called as a statement: the call, then its exception check routed to the routine's
// list (the end of the body).
TEST_F(StatementCodeTest, ACallStatementChecksItsExceptionAlongTheRoutinesList) {
    const KCompiledBody body = CompileBody("class T { static G() { } static F() { G(); } }");
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    EXPECT_EQ(Hex(body.Body), "56 00 00 00 00 00 00 00 58 08 00 00 00 00 00 00");
    EXPECT_EQ(body.Routes, (Routes{{8, 1}}));
}

// if (B()) G(); and for (; B(); G()) ;: the result slot, the call of B and its check, which leads to
// the condition's end; the false jump past the call of G and the closing Jump, which for the if
// leads to the next instruction and for the loop back to the condition.
TEST_F(StatementCodeTest, AConditionCallsItsFunctionIntoTheResultSlot) {
    struct Case {
        const char *statement;
        const char *closingJump;
    };
    const Case cases[] = {
        {"if (B()) G();", "66 00 00 00 08 00 00 00"},
        {"for (; B(); G()) ;", "66 00 00 00 CC FF FF FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const KCompiledBody body = CompileBody(Callees + c.statement + " } }");
        ASSERT_EQ(body.Outcome, u"pass 1 done");
        EXPECT_EQ(Hex(body.Body), std::string("3B 00 00 00 04 00 00 00 56 00 00 00 00 00 00 00 58 08 00 00 00 00 00 00 "
                                              "69 24 00 00 00 00 00 00 24 00 00 00 56 00 00 00 01 00 00 00 "
                                              "58 10 00 00 00 00 00 00 ") +
                                      c.closingJump);
        EXPECT_EQ(body.Routes, (Routes{{24, 1}, {44, 1}}));
    }
}

// throw (Exception()): the new object and its constructor's call, whose check leads into the pad
// that releases the object; the pad is jumped over on the way to E_Throw, and every route of it
// goes to the routine's list.
TEST_F(StatementCodeTest, AThrownConstructionIsReleasedWhenItsConstructorThrows) {
    const KCompiledBody body = CompileBody(Procedure("throw (Exception());"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    EXPECT_EQ(Hex(body.Body), "01 00 00 00 0C 00 00 00 56 00 00 00 00 00 00 00 58 0C 00 00 00 00 00 00 "
                              "65 00 14 00 52 18 00 00 00 00 00 00 21 10 00 00 00 00 00 00 59 08 00 00 00 00 00 00");
    EXPECT_EQ(body.Routes, (Routes{{28, 1}, {36, 1}, {44, 1}}));
}

}  // namespace
