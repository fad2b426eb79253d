// The walk over an expression's items: literals, this, the end of an expression.
#include "ExpressionTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/statements/StatementExpressions.h"
#include "core/Kexceptions.h"
#include "model/Statements.h"
#include "support/CodegenEngine.h"
#include "support/UText.h"
#include "vm/VmMemory.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;

// The fixture adds nothing of its own. The tests read the inherited walk record, which holds the
// code, routes, operands and internal error of the latest walk, so it must be checked before the
// next one.
class ExpressionWalkTest : public ExpressionTest {};

TEST_F(ExpressionWalkTest, LiteralsPushTheirConstantWithTheirStackDelta) {
    struct Case {
        const char *literal;
        const char *code;
        int32_t delta;
    };
    // Values are little-endian behind the opcode: 5 stands at byte 4 as 05 00 00 00, while the
    // double 1.5 starts only at byte 8, which makes its instruction 16 bytes long. The delta
    // counts the bytes pushed, not the bytes of code: the character takes 4 bytes of code but 2 of
    // stack.
    const Case cases[] = {
        {"'\xD1\x8F'", "3C 00 4F 04", 2},  // 'я': one UTF-16 unit at byte 2
        {"5", "3D 00 00 00 05 00 00 00", 4},
        {"1.5", "3E 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 3F", 8},
        {"true", "40 00 00 00 01 00 00 00", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.literal);
        const std::string source = std::string("class K { F() { ") + c.literal + "; } }";
        ASSERT_EQ(Walk(source, u"K", u"F"), u"pass 1 done");
        EXPECT_EQ(walk.Code, c.code);
        ASSERT_EQ(walk.Routes.size(), 1u);
        EXPECT_EQ(walk.Routes[0].Position, 0);
        EXPECT_EQ(walk.Routes[0].StackDelta, c.delta);
        EXPECT_FALSE(walk.Routes[0].HasRoute());
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandConstant);
        EXPECT_EQ(walk.Operands[0].StartPosition, 0);
        // The hex text has 3n - 1 characters for n bytes, so 11 characters give (11 + 1) / 3 = 4.
        // The operand's code must end exactly where the whole code ends.
        EXPECT_EQ(walk.Operands[0].CodePosition, int32_t(walk.Code.size() + 1) / 3);
    }
}

TEST_F(ExpressionWalkTest, NullPushesNothingUntilUsed) {
    // The 5 in front leaves no code, because only the last statement is walked.
    ASSERT_EQ(Walk("class K { F() { 5; null; } }", u"K", u"F"), u"pass 1 done");
    EXPECT_EQ(walk.Code, "");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandConstant);
    EXPECT_EQ(walk.Operands[0].CodePosition, 0);
    EXPECT_TRUE(walk.Routes.empty());
}

// A string literal becomes an object of the objects area: its length and text with a 0 unit; the
// link step writes its header and makes the operand relative (post-link list 2).
TEST_F(ExpressionWalkTest, StringLiteralWritesItsObject) {
    std::string code;
    int fill = 0, filled = 0;
    uint32_t operand = 0;
    std::vector<int32_t> links;
    std::string object;
    const auto body = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        // Taken before the compile, since the place expected for the object is worked out from the
        // fill position the literal finds.
        fill = engine.ObjsFillPosition;
        // The work is taken from the pool by hand because the test needs its post-link list and
        // the objects area, which it reads here while the engine is at hand.
        KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
        auto *expression = static_cast<KScriptParsedExp *>(Statement(routine, 0));
        CompileExpressionItems(&engine, work, expression, expression->First(), routine->Body, routine, type,
                               FindThisParameter(routine), false, -1);
        code = SpacedHex(work->Code->Block(), work->Code->Size());
        for (int32_t position : work->Code->PostLinks[KBytecode::PostLinkString]) links.push_back(position);
        filled = engine.ObjsFillPosition;
        // The operand follows the 4-byte opcode and, before linking, is the object's offset from
        // the start of the objects area.
        operand = ReadU32(work->Code->Block() + 4);
        object = SpacedHex(engine.Codegen->Assembly.Objs.get() + operand, 20);
        // Comes last, after code, links and object bytes have been copied out of the work and the
        // engine.
        engine.Codegen->WorksPool.ReleaseAll();
    };
    ASSERT_EQ(Run("class K { F() { \"abc\"; } }", body), u"pass 1 done");
    // Rounds the fill position up to a multiple of 4: 5 gives 8, and 8 stays 8.
    const int h = (fill + 3) / 4 * 4;
    EXPECT_EQ(code.substr(0, 11), "3F 00 00 00");
    EXPECT_EQ(operand, uint32_t(h + 4));
    // Eight bytes still zero, the length 3, then a, b, c and the closing 0 as UTF-16 units: 8 + 4
    // + 8 = 20 bytes. With the 4 bytes in front of the object, the fill position ends at h + 24.
    EXPECT_EQ(object, "00 00 00 00 00 00 00 00 03 00 00 00 61 00 62 00 63 00 00 00");
    EXPECT_EQ(filled, h + 24);
    // The link names the start of the instruction, 0, and not its operand at byte 4.
    EXPECT_EQ(links, std::vector<int32_t>{0});
}

// The instances of a generic compile the same literals: the first writes them, the others reuse
// them in order; the room of the objects area is never passed.
TEST_F(ExpressionWalkTest, GenericInstancesShareTheirStringObjects) {
    std::vector<uint32_t> offsets;
    int fillAfterFirst = 0, fillAfterSecond = 0;
    std::u16string beyond;
    const auto body = [&](KScriptEngine &engine) {
        KScriptClass *generic = FindClass(engine, u"G");
        for (int i = 0; i < 2; ++i) {
            KScriptClass *instance = generic->Instances[i];
            // Literals are matched by their order in the generic, so the index starts again at 0
            // for each instance.
            engine.Codegen->Assembly.TemplateLiteralIndex = 0;
            KScriptObjRoutine *routine = FindRoutine(instance, u"F");
            WalkIn(engine, instance, routine, routine->Body, Statement(routine, 0), false);
            // Characters 12 and 15 of the spaced hex begin bytes 4 and 5, the low 16 bits of the
            // operand. Bytes 34 12 would give 0x1234.
            offsets.push_back(uint32_t(std::stoul(walk.Code.substr(12, 2), nullptr, 16)) |
                              uint32_t(std::stoul(walk.Code.substr(15, 2), nullptr, 16)) << 8);
            (i == 0 ? fillAfterFirst : fillAfterSecond) = engine.ObjsFillPosition;
        }
        // A class of its own writes a new object, which no longer fits.
        engine.Codegen->Assembly.ObjsLimit = engine.ObjsFillPosition + 10;
        KScriptClass *user = FindClass(engine, u"U");
        KScriptObjRoutine *routine = FindRoutine(user, u"H");
        // By the layout checked in the test above, "x" needs 8 + 4 + 4 = 16 bytes for the object
        // alone, more than the 10 left.
        WalkIn(engine, user, routine, routine->Body, Statement(routine, 0), false);
        beyond = walk.InternalError;
    };
    // The two fields of U are what create the instances G<int> and G<double>.
    ASSERT_EQ(Run("class G<T> { F() { \"text\"; } }\nclass U { G<int> a; G<double> b; H() { \"x\"; } }", body),
              u"pass 1 done");
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], offsets[1]);
    EXPECT_EQ(fillAfterSecond, fillAfterFirst);
    EXPECT_EQ(beyond, u"String literal beyond the room of the objects area");
}

TEST_F(ExpressionWalkTest, ThisAloneSetsDataPointerToTheObject) {
    ASSERT_EQ(Walk("class K { F() { this; } }", u"K", u"F"), u"pass 1 done");
    // F4 FF FF FF is -12, the place of this in a routine without parameters. The constructor in
    // the next test has one int parameter, and there it is -16 (F0 FF FF FF).
    EXPECT_EQ(walk.Code, "04 00 00 00 F4 FF FF FF");
    EXPECT_TRUE(walk.Routes.empty());
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandDataPointer);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 4);
    EXPECT_EQ(walk.Operands[0].IsValue, 1);
    EXPECT_EQ(walk.Operands[0].CodePosition, 8);
}

// "this . x" names the field x even where a parameter x hides it, in any block of the body.
TEST_F(ExpressionWalkTest, ThisMemberIsTheObjectsMember) {
    ASSERT_EQ(Walk("class Pt { int x; public Pt(int x) { this.x = x; } }", u"Pt", u"Pt"), u"pass 1 done");
    EXPECT_EQ(walk.InternalError, u"");
    ASSERT_EQ(walk.Operands.size(), 1u);  // the field assigned, its address pushed
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
    EXPECT_EQ(walk.Operands[0].AddressPushed, 1);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 5);
    // 35 characters are the first 12 bytes. Only these are compared, as code for the pushed
    // address and the assigned value follows.
    EXPECT_EQ(walk.Code.substr(0, 35), "05 00 00 00 F0 FF FF FF 08 00 00 00");

    const auto inTry = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        auto *attempt = static_cast<KScriptObjBlock *>(Statement(routine, 0));
        // The try block itself is passed as the scope, not the routine's body, so this has to be
        // found from an inner block.
        WalkIn(engine, type, routine, attempt, attempt->Statements[0], false);
    };
    ASSERT_EQ(Run("class K { int v; F() { try { this.v; } exception { } } }", inTry), u"pass 1 done");
    EXPECT_EQ(walk.Code, "05 00 00 00 F4 FF FF FF 08 00 00 00");

    // Only data and methods of the object: a nested type is refused where it is named.
    EXPECT_EQ(Walk("class K { class N { } F() { this.N; } }", u"K", u"F"), u"(1, 34): Ожидаются данные, а не тип 'K.N'");
}

TEST_F(ExpressionWalkTest, ThisIsRefusedOutsideBlocks) {
    const auto inClassScope = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        // The class stands where other walks pass a block, which is the only reason this is
        // refused: the same source compiles in the body's scope.
        WalkIn(engine, type, routine, type, Statement(routine, 0), false);
    };
    EXPECT_EQ(Run("class K { F() { this; } }", inClassScope),
              u"(1, 17): Недопустимое использование ключевого слова 'this'");
}

TEST_F(ExpressionWalkTest, ThisIsRefusedInStaticRoutines) {
    EXPECT_EQ(Walk("class K { int x; static F() { this.x; } }", u"K", u"F"),
              u"(1, 31): В статическом методе обращение к ключевому слову 'this' недопустимо");
}

TEST_F(ExpressionWalkTest, DroppedValueMustComeFromAnAssignmentOrCall) {
    // The final true asks for the value to be dropped. Without it a bare 5 is accepted, as the
    // literal cases show.
    EXPECT_EQ(Walk("class K { F() {\n  5; } }", u"K", u"F", -1, true),
              u"(2, 3): Expected assignment, increment, decrement, method call or constructor call");
}

TEST_F(ExpressionWalkTest, AnExpressionWithoutItemsIsAnInternalError) {
    KEngineWithCodegen engine;
    KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
    KScriptParsedExp empty;
    try {
        // The null first item must raise the exception before the null scope, routine and class
        // matter.
        CompileExpressionItems(&engine, work, &empty, nullptr, nullptr, nullptr, nullptr, nullptr, false, -1);
        FAIL() << "no exception";
    } catch (const KException &error) {
        EXPECT_EQ(Text(error.Message()), u"Out of storage");
    }
}

}  // namespace
