// "[" after an operand: class indexers (an indexer operand above its object, its arguments' release
// kept in a pooled work until the read) and pointer elements (a variable addressed at once).
#include "ExpressionTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/statements/StatementExpressions.h"
#include "model/Statements.h"
#include "support/UText.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;

const char *const Indexers = "class Row { public int operator[int j] { read { return (j); } } }\n"
                             "class Grid { public Row operator[int i] { read { return (Row()); } } }\n"
                             "class Two { public int operator[int i] { read { return (i); } }\n"
                             "            public int operator[string s] { read { return (1); } } }\n"
                             "class Real { public int operator[double d] { read { return (1); } } }\n"
                             "class Setter { public int operator[int i] { write { } } }\n"
                             "struct Pt { public int x; public int y; }\n";

class IndexerItemTest : public ExpressionTest {
protected:
    // The code of the last statement of K.F in `source` after the indexer classes.
    std::string IndexedCode(const std::string &source) { return CodeOf(std::string(Indexers) + source); }
    static std::string Tail(const std::string &code, size_t bytes) {
        return code.size() < 3 * bytes - 1 ? code : code.substr(code.size() - (3 * bytes - 1));
    }
};

TEST_F(IndexerItemTest, AClassIndexerWaitsAboveItsObject) {
    // The local reference is the this argument (null-tested and counted), the index follows.
    const std::string code = IndexedCode("class K { F() { Row r; r[7]; } }");
    EXPECT_EQ(code, "06 00 00 00 00 00 00 00 16 00 00 00 00 00 00 00 3D 00 00 00 07 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 2u);
    const Operand &object = walk.Operands[0];
    const Operand &member = walk.Operands[1];
    EXPECT_EQ(object.AddressPushed, 1);
    EXPECT_EQ(object.CodePosition, int32_t(code.size() + 1) / 3);
    EXPECT_EQ(member.Kind, Operand::OperandIndexer);
    ASSERT_NE(member.Member.Indexer, nullptr);
    EXPECT_NE(member.ReleaseWork, nullptr);
    EXPECT_EQ(member.ArgumentsSize, 4);
    EXPECT_EQ(member.ObjectFlag, 0);
    EXPECT_EQ(member.AddressPushed, 0);
    EXPECT_EQ(member.SourceRange.Begin.Column, member.SourceRange.End.Column - 1);  // the "[" item
}

// The indexer is chosen by the class of its argument; an argument that is converted is converted
// before it follows the object.
TEST_F(IndexerItemTest, TheIndexerIsChosenByItsArguments) {
    std::vector<const KScriptClass::KIndexer *> chosen;
    std::vector<const KScriptClass::KIndexer *> declared;
    const auto body = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptClass *two = FindClass(engine, u"Two");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        for (int statement = 0; statement < 2; ++statement) {
            WalkIn(engine, type, routine, routine->Body, Statement(routine, statement), false);
            ASSERT_EQ(walk.Operands.size(), 2u);
            chosen.push_back(walk.Operands[1].Member.Indexer);
        }
        for (int i = 0; i < two->Indexers.Count(); ++i) declared.push_back(&two->Indexers[i]);
    };
    ASSERT_EQ(Run(std::string(Indexers) + "class K { F() { Two t; t[\"a\"]; t[3]; } }", body), u"pass 1 done");
    ASSERT_EQ(declared.size(), 2u);
    EXPECT_EQ(chosen, (std::vector<const KScriptClass::KIndexer *>{declared[1], declared[0]}));

    // int 1 becomes a double: PushInt, then the conversion, after the object.
    const std::string converted = IndexedCode("class K { F() { Real d; d[1]; } }");
    EXPECT_NE(converted.find("3D 00 00 00 01 00 00 00"), std::string::npos);
    EXPECT_NE(Tail(converted, 8), "3D 00 00 00 01 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 2u);
    EXPECT_EQ(walk.Operands[1].Kind, Operand::OperandIndexer);
    EXPECT_EQ(walk.Operands[1].ArgumentsSize, 8);
}

// A write-only indexer's arguments are those of its write accessor without the value.
TEST_F(IndexerItemTest, AWriteOnlyIndexerStillWaits) {
    IndexedCode("class K { F() { Setter s; s[1]; } }");
    ASSERT_EQ(walk.Operands.size(), 2u);
    EXPECT_EQ(walk.Operands[1].Kind, Operand::OperandIndexer);
}

TEST_F(IndexerItemTest, Refusals) {
    struct Case {
        const char *source;
        const char *message;
    };
    const Case cases[] = {
        {"class K { M() { } F() { M[1]; } }", "(8, 26): Недопустимое использование индексатора после имени метода"},
        {"class K { static M() { } F() { M()[1]; } }",
         "(8, 35): Недопустимое использование индексатора после вызова процедуры, у процедур нет возвращаемого "
         "значения"},
        {"class K { F() { K k; k[1]; } }", "(8, 23): Не найден индексатор с совместимыми параметрами в классе 'K'"},
        {"class K { F() { Row r; r[\"x\"]; } }",
         "(8, 25): Не найден индексатор с совместимыми параметрами в классе 'Row'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(IndexedCode(c.source), c.message);
    }
}

// g[1][2]: the inner indexer is read as the outer's object, and its arguments' release work goes
// back to the pool then; the outer's stays taken until the outer is read.
TEST_F(IndexerItemTest, NestedIndexersGiveTheirReleaseWorksBackByIdentity) {
    int topAfterItems = -2, topAfterRead = -2;
    bool innerReleased = false;
    std::string code;
    const auto body = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        KBuildingWorksPool &pool = engine.Codegen->WorksPool;
        KBuildParsingWork *work = pool.TakeWork();
        auto *expression = static_cast<KScriptParsedExp *>(Statement(routine, -1));
        CompileExpressionItems(&engine, work, expression, expression->First(), routine->Body, routine, type,
                               FindThisParameter(routine), false, -1);
        topAfterItems = pool.Top();
        ASSERT_EQ(work->Operands.Count(), 2);
        KBuildParsingWork *outerRelease = work->Operands[1].ReleaseWork;
        innerReleased = pool.At(1) == outerRelease;
        int slot = 1;
        MaterializeOperand(&engine, *work, slot, -1);
        topAfterRead = pool.Top();
        code = SpacedHex(work->Code->Block(), work->Code->Size());
        pool.ReleaseAll();
    };
    ASSERT_EQ(Run(std::string(Indexers) + "class K { F() { Grid g; g[1][2]; } }", body), u"pass 1 done");
    EXPECT_EQ(topAfterItems, 1);  // the statement's work and the outer release work
    EXPECT_TRUE(innerReleased);
    EXPECT_EQ(topAfterRead, 0);
    // Both result slots, g pushed, 1, Grid's read, 1 and g released; the row tested for null, 2,
    // Row's read, 2 and the row released.
    EXPECT_EQ(code, "3B 00 00 00 04 00 00 00 3B 00 00 00 04 00 00 00 06 00 00 00 00 00 00 00 "
                    "16 00 00 00 00 00 00 00 3D 00 00 00 01 00 00 00 56 00 00 00 00 00 00 00 "
                    "54 00 00 00 04 00 00 00 52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00 "
                    "0D 00 00 00 00 00 00 00 "
                    "3D 00 00 00 02 00 00 00 56 00 00 00 01 00 00 00 54 00 00 00 04 00 00 00 "
                    "52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00");
}

// An indexer used as an operand or as a branch of "?" is read there; its object, its result and
// its release work leave nothing behind.
TEST_F(IndexerItemTest, IndexersAreReadWhereTheyAreUsed) {
    const char *const statements[] = {"r[7] + 1;", "1 + r[7];", "g[1][2] * 3;", "b ? r[1] : g[2][3];",
                                      "r[b ? 1 : 2] + 1;"};
    for (const char *statement : statements) {
        SCOPED_TRACE(statement);
        IndexedCode(std::string("class K { F() { Row r; Grid g; bool b; ") + statement + " } }");
        EXPECT_EQ(walk.InternalError, u"");
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
        int32_t depth = 0;
        for (const KRtStackWindItem &record : walk.Routes) depth += record.StackDelta;
        EXPECT_EQ(depth, 4);  // the int value alone
    }
}

TEST_F(IndexerItemTest, APointerElementIsAVariableAtPointerPlusIndexTimesSize) {
    struct Case {
        const char *pointer;
        const char *multiplier;
        uint8_t isValue;
    };
    const Case cases[] = {
        {"int", "04 00 00 00", 1},
        {"byte", "02 00 00 00", 1},  // one UTF-16 unit
        {"double", "08 00 00 00", 1},
        {"Pt", "08 00 00 00", 1},
        {"Row", "04 00 00 00", 0},  // a reference
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pointer);
        const std::string code = IndexedCode(std::string("class K { F() { ") + c.pointer + "* p; p[2]; } }");
        // p's address, its value read null-tested, the index, DP at the element, index and pointer gone.
        EXPECT_EQ(code, std::string("06 00 00 00 00 00 00 00 15 00 00 00 00 00 00 00 3D 00 00 00 02 00 00 00 "
                                    "0F 00 00 00 ") +
                            c.multiplier + " 4F 50 00 00 00 00 00 00 00");
        ASSERT_EQ(walk.Operands.size(), 1u);
        const Operand &element = walk.Operands[0];
        EXPECT_EQ(element.Kind, Operand::OperandVariable);
        EXPECT_EQ(element.IsValue, c.isValue);
        EXPECT_EQ(element.StartPosition, 0);
        EXPECT_EQ(element.CodePosition, 41);
        EXPECT_EQ(element.LastDataPointerOp, 15);
        EXPECT_EQ(element.ObjectOffset, 0);
        EXPECT_EQ(element.AddressPushed, 0);
        // The pointer's read is routed; so is its removal, which takes an exception of the index.
        ASSERT_EQ(walk.Routes.size(), 6u);
        EXPECT_EQ(walk.Routes[0].Position, 8);
        EXPECT_EQ(walk.Routes[0].StackDelta, 4);
        EXPECT_EQ(walk.Routes[0].RouteOffset, 1);
        EXPECT_EQ(walk.Routes[5].Position, 33);
        EXPECT_EQ(walk.Routes[5].StackDelta, -4);
        EXPECT_EQ(walk.Routes[5].RouteOffset, 1);
    }
}

// A field of an element moves DP on by its offset behind the pointer's removal.
TEST_F(IndexerItemTest, AFieldOfAPointerElement) {
    const std::string code = IndexedCode("class K { F() { Pt* p; int i; p[i].y; } }");
    EXPECT_EQ(Tail(code, 25),
              "0F 00 00 00 08 00 00 00 4F 50 00 00 00 00 00 00 00 0A 00 00 00 04 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 10);
}

// A pointer that a property or an indexer gives is read first; its element is addressed the same way.
TEST_F(IndexerItemTest, APointerReadThroughItsAccessor) {
    const char *const sources[] = {
        "class K { int* P { read { return (null); } } F() { P[1]; } }",
        "class Ptrs { public int* operator[int i] { read { return (null); } } }\n"
        "class K { F() { Ptrs q; q[0][1]; } }",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        const std::string code = IndexedCode(source);
        EXPECT_NE(code.find("56 00 00 00"), std::string::npos);  // the read accessor's call
        EXPECT_EQ(Tail(code, 25), "3D 00 00 00 01 00 00 00 0F 00 00 00 04 00 00 00 4F 50 00 00 00 00 00 00 00");
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
        EXPECT_EQ(walk.Operands[0].StartPosition, 0);
    }
}

// A pointer in a field reached through an object on the stack: its slot is reserved beneath the
// object and filled, null-tested, while DP is at the field.
TEST_F(IndexerItemTest, APointerFieldOfAStackedObject) {
    const std::string code =
        IndexedCode("class Holder { public int* q; }\n"
               "class Rows { public Holder operator[int i] { read { return (Holder()); } } }\n"
               "class K { F() { Rows r; r[0].q[1]; } }");
    // The pointer's slot, then the holder read into its result slot.
    EXPECT_EQ(code.substr(0, 26), "3B 00 00 00 04 00 00 00 3B");
    // DP at the field through the holder; the pointer stored beneath it; the holder released.
    EXPECT_NE(code.find("0E 00 00 00 00 00 00 00 08 00 00 00 2C 00 00 00 00 00 00 00 52"), std::string::npos);
    EXPECT_EQ(Tail(code, 25), "3D 00 00 00 01 00 00 00 0F 00 00 00 04 00 00 00 4F 50 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
}

}  // namespace
