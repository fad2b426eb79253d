// Names where an operand is expected, and member access after ".": the operand each becomes, the
// code that fixes where its entity lives, and the refusals.
#include "ExpressionTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "model/Statements.h"
#include "support/UText.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;

class NameItemsTest : public ExpressionTest {
protected:
    // The code of the last statement of K.F in `source` (which declares K), or the compile's messages.
    std::string CodeOf(const std::string &source) { return WalkText(source, u"K", u"F"); }
};

TEST_F(NameItemsTest, VariablesSetDataPointerToThemselves) {
    struct Case {
        const char *source;
        const char *code;
        int32_t lastOp;
    };
    const Case cases[] = {
        {"class K { F() { int v; v; } }", "06 00 00 00 00 00 00 00", 6},                 // local
        {"class K { F(int p, int q) { p; } }", "06 00 00 00 F0 FF FF FF", 6},            // parameter
        {"class K { F(ref int r) { r; } }", "04 00 00 00 F4 FF FF FF", 4},               // by address
        {"class K { int a; int b; F() { b; } }", "05 00 00 00 F4 FF FF FF 0C 00 00 00", 5},  // field of this
        {"class K { int F() { result; } }", "06 00 00 00 F0 FF FF FF", 6},               // the result slot
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CodeOf(c.source), c.code);
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
        EXPECT_EQ(walk.Operands[0].LastDataPointerOp, c.lastOp);
        EXPECT_TRUE(walk.Routes.empty());
    }
}

TEST_F(NameItemsTest, StaticFieldsAndEnumItems) {
    EXPECT_EQ(CodeOf("class K { static int s; F() { s; } }").substr(0, 2), "43");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 11);

    EXPECT_EQ(CodeOf("enum Color { Red, Green }\nclass K { F() { Color.Green; } }"), "3D 00 00 00 01 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandConstant);
    EXPECT_EQ(walk.Operands[0].IsValue, 1);
    ASSERT_EQ(walk.Routes.size(), 1u);
    EXPECT_EQ(walk.Routes[0].StackDelta, 4);
}

TEST_F(NameItemsTest, PropertiesAndMethodNamesWaitForTheirUse) {
    EXPECT_EQ(CodeOf("class K { int P { read { } } F() { P; } }"), "04 00 00 00 F4 FF FF FF");
    ASSERT_EQ(walk.Operands.size(), 2u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandDataPointer);
    EXPECT_EQ(walk.Operands[1].Kind, Operand::OperandProperty);
    EXPECT_EQ(walk.Operands[1].StartPosition, 8);
    ASSERT_NE(walk.Operands[1].Member.Property, nullptr);

    EXPECT_EQ(CodeOf("class K { M() { } F() { M; } }"), "");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandMethodName);
    EXPECT_EQ(walk.Operands[0].ThroughObject, 0);
    EXPECT_NE(walk.Operands[0].ThisParameter, nullptr);
}

TEST_F(NameItemsTest, ConstructionsPushTheirObjectBeforeTheCall) {
    // A reference class: a new object of its whole block, the constructor's call and the check of
    // its exception.
    EXPECT_EQ(CodeOf("class Foo { int a; }\nclass K { F() { Foo(); } }"),
              "01 00 00 00 10 00 00 00 56 00 00 00 00 00 00 00 58 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
    EXPECT_EQ(walk.Operands[0].IsValue, 0);
    ASSERT_EQ(walk.Routes.size(), 2u);
    EXPECT_EQ(walk.Routes[1].Position, 16);
    EXPECT_TRUE(walk.Routes[1].HasRoute());

    // A struct: a zeroed value and its address, the call, then the routed drop of the address,
    // which carries the call's exception check; the value stays.
    EXPECT_EQ(CodeOf("struct S { int a; int b; public S(int v) { } }\nclass K { F() { S(1); } }"),
              "3B 00 00 00 08 00 00 00 1F 00 00 00 F8 FF FF FF 3D 00 00 00 01 00 00 00 56 00 00 00 00 00 00 00 "
              "54 00 00 00 04 00 00 00 50 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
    EXPECT_EQ(walk.Operands[0].IsValue, 1);
    EXPECT_EQ(walk.Operands[0].StartPosition, 0);

    // A struct declares no implicit constructor: without one of its own it cannot be constructed.
    EXPECT_EQ(CodeOf("struct S { int a; }\nclass K { F() { S(); } }"),
              "(2, 18): Не найден конструктор с совместимыми параметрами в классе 'S'");
}

TEST_F(NameItemsTest, RefusedNames) {
    struct Case {
        const char *source;
        const char *message;
    };
    const Case cases[] = {
        {"class K { F() { v; int v; } }", "(1, 17): Нельзя использовать локальную переменную 'v' раньше её объявления"},
        {"class K { int x; static F() { x; } }",
         "(1, 31): В данном контексте допустимы обращения только к статическим членам класса, обращение к 'K.x' "
         "является ошибочным"},
        {"class K { int P { read { } } static F() { P; } }",
         "(1, 43): В данном контексте допустимы обращения только к статическим членам класса, обращение к 'K.P' "
         "является ошибочным"},
        {"class Foo { }\nclass K { F() { Foo + 1; } }", "(2, 17): Недопустимое использование класса 'Foo'"},
        {"enum Color { Red }\nclass K { F() { Color; } }", "(2, 17): Недопустимое использование перечисления 'Color'"},
        {"enum Color { Red }\nclass K { F() { Color(1); } }",
         "(2, 17): Недопустимое использование перечисления 'Color' как конструктора"},
        {"namespace Service { class EventHandler { } }\nclass List<T> { }\nevent Changed();\nclass K { F() { Changed; } }",
         "(4, 17): Недопустимое использование события типа 'Changed'. Можно присваивать событиям методы или вызывать "
         "события."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CodeOf(c.source), c.message);
    }
}

// Parent initialisers: only a direct parent, each once; a name that is no class cannot start one.
TEST_F(NameItemsTest, ParentInitialisers) {
    const std::string classes = "class B { public B(int v) { } }\nclass C { }\n";
    std::u16string refusal = Walk(classes + "class D : B { public D() : C() { } }", u"D", u"D", 0, true);
    EXPECT_EQ(refusal, u"(3, 28): Неверная инициализация, класс 'C' не является родительским для класса 'D'");
    refusal = Walk(classes + "class D : B { public D() : M() { } static int M() { return (1); } }", u"D", u"D", 0, true);
    EXPECT_EQ(refusal, u"(3, 28): Ожидается имя инициализируемого родительского класса");

    int index = -2;
    const auto walkWith = [&](KScriptEngine &engine, bool initialised) {
        KScriptClass *type = FindClass(engine, u"D");
        KScriptObjRoutine *routine = FindRoutine(type, u"D");
        auto *expression = static_cast<KScriptParsedExp *>(Statement(routine, 0));
        KList<KBuildParsingWork *, int> done;
        for (int i = 0; i < type->Rttis.Count(); ++i) done.Add(nullptr);
        KBuildParsingWork other;
        if (initialised) done[0] = &other;
        expression->InitializedParents = &done;
        WalkIn(engine, type, routine, routine->Body, expression, true);
        index = expression->InitParentIndex;
        expression->InitializedParents = nullptr;
    };
    ASSERT_EQ(Run(classes + "class D : B { public D() : B(1) { } }", [&](KScriptEngine &e) { walkWith(e, false); }),
              u"pass 1 done");
    EXPECT_EQ(walk.InternalError, u"");
    EXPECT_EQ(index, 0);
    // The this parameter's object, moved to the parent's part, is the constructor's object: DP to
    // the part, its address pushed, the argument, the call, the argument's release and the routed
    // drop of the address.
    EXPECT_EQ(walk.Code.substr(0, 2), "05");
    EXPECT_EQ(walk.Code.substr(36), "1B 3D 00 00 00 01 00 00 00 56 00 00 00 00 00 00 00 54 00 00 00 04 00 00 00 "
                                     "50 00 00 00 00 00 00 00");
    EXPECT_TRUE(walk.Operands.empty());

    // A parent named a second time in one constructor.
    EXPECT_EQ(Run(classes + "class D : B { public D() : B(1) { } }", [&](KScriptEngine &e) { walkWith(e, true); }),
              u"(3, 28): Повторная инициализация, класса 'B' родительского для класса 'D'");
}

TEST_F(NameItemsTest, MemberOfALocationFoldsItsOffset) {
    const std::string structs = "struct In { int a; public int y; }\nstruct Out { int p; int q; public In x; }\n";
    EXPECT_EQ(CodeOf(structs + "class K { F() { Out s; s.x.y; } }"), "06 00 00 00 0C 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
    EXPECT_EQ(walk.Operands[0].IsValue, 1);
    EXPECT_EQ(walk.Operands[0].ObjectOffset, 0);

    // Through a reference: one routed dereference per ".".
    EXPECT_EQ(CodeOf("class O { public int x; }\nclass K { F() { O o; o.x; } }"),
              "06 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 08 00 00 00");
    ASSERT_EQ(walk.Routes.size(), 1u);
    EXPECT_EQ(walk.Routes[0].Position, 8);
    EXPECT_EQ(walk.Routes[0].RouteOffset, 1);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 9);
    EXPECT_EQ(walk.Operands[0].ObjectOffset, 8);

    // A static struct field: DP comes from the image, so the offset is added to DP.
    const std::string code = CodeOf("struct P { int x; public int y; }\nclass G { public static P Origin; }\nclass K { F() { G.Origin.y; } }");
    EXPECT_EQ(code.substr(0, 2), "43");
    EXPECT_EQ(code.substr(24), "0A 00 00 00 04 00 00 00");
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 10);
}

// An object held in place in another starts with its count word: its fields lie 4 bytes further.
TEST_F(NameItemsTest, EmbeddedObjectsAreAddressedPastTheirCountWord) {
    const std::string classes =
        "class Counter { public int n; public Counter(int v) { } }\nclass Holder { int k; public Counter c(5);\n";
    int32_t c = 0, n = 0;
    std::u16string result = Run(classes + "F() { c.n; } }", [&](KScriptEngine &engine) {
        KScriptClass *holder = FindClass(engine, u"Holder");
        c = holder->Fields[1].Offset;
        n = FindClass(engine, u"Counter")->Fields[0].Offset;
        KScriptObjRoutine *routine = FindRoutine(holder, u"F");
        WalkIn(engine, holder, routine, routine->Body, Statement(routine, -1), false);
    });
    ASSERT_EQ(result, u"pass 1 done");
    EXPECT_EQ(c, 12);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(walk.Code, "05 00 00 00 F4 FF FF FF 18 00 00 00");

    result = Run(classes + "} class K { F() { Holder h; h.c.n; } }", [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        WalkIn(engine, type, routine, routine->Body, Statement(routine, -1), false);
    });
    ASSERT_EQ(result, u"pass 1 done");
    EXPECT_EQ(walk.Code, "06 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 18 00 00 00");
    EXPECT_EQ(walk.Operands[0].ObjectOffset, 24);
}

TEST_F(NameItemsTest, MembersOtherThanFields) {
    EXPECT_EQ(CodeOf("class O { public int P { read { } } }\nclass K { F() { O o; o.P; } }"), "06 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 2u);
    EXPECT_EQ(walk.Operands[1].Kind, Operand::OperandProperty);

    EXPECT_EQ(CodeOf("class O { public M() { } }\nclass K { F() { O o; o.M; } }"), "06 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 2u);
    EXPECT_EQ(walk.Operands[1].Kind, Operand::OperandMethodName);
    EXPECT_EQ(walk.Operands[1].ThroughObject, 1);
    EXPECT_EQ(walk.Operands[1].ThisParameter, nullptr);

    // Called: the counted reference pushed (routed), the call, the routed release of the reference.
    EXPECT_EQ(CodeOf("class O { public M() { } }\nclass K { F() { O o; o.M(); } }"),
              "06 00 00 00 00 00 00 00 16 00 00 00 00 00 00 00 56 00 00 00 00 00 00 00 52 00 00 00 00 00 00 00 "
              "21 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandProcedureCall);
    EXPECT_EQ(CodeOf("class O { public M() { } }\nclass K { F() { O o; o.M.v; } }"),
              "(2, 25): Недопустимое использование оператора '.' после имени метода");
}

}  // namespace

namespace {

class StackedValuesTest : public NameItemsTest {};

// A member of a value read onto the stack: a field of a reference is reached through it, a field of
// a struct value is copied out beneath it; the value itself is released behind a mark.
TEST_F(StackedValuesTest, FieldsOfStackedValues) {
    const std::string classes = "class In { public int x; }\nstruct Pair { int a; public int y; }\n"
                                "class O { public In P { read { } } public Pair Q { read { } } }\n";
    std::string code = CodeOf(classes + "class K { F() { O o; o.P.x; } }");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandField);
    EXPECT_EQ(walk.Operands[0].ObjectOffset, 8);
    // DP goes to the field through the reference; the reference's routed release follows.
    const size_t field = code.rfind("0E ");
    ASSERT_NE(field, std::string::npos);
    EXPECT_EQ(code.substr(field + 24, 11), "08 00 00 00");
    EXPECT_EQ(code.substr(field + 36, 2), "52");
    EXPECT_EQ(walk.Operands[0].AccessPosition, int32_t(field / 3 + 12));

    code = CodeOf(classes + "class K { F() { O o; o.Q.y; } }");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
    EXPECT_EQ(walk.Operands[0].IsValue, 1);
    // Room for the field beneath the value first, then the copy (from y at -4 to the room at -12)
    // and the value's removal.
    EXPECT_EQ(code.substr(0, 23), "3B 00 00 00 04 00 00 00");
    EXPECT_NE(code.find("2D 00 00 00 FC FF FF FF F4 FF FF FF 04 00 00 00"), std::string::npos);
    EXPECT_EQ(code.substr(code.size() - 35), "55 00 00 00 00 00 00 00 08 00 00 00");
}

// A statement that drops a value releases it at its end, behind a mark.
TEST_F(StackedValuesTest, DroppedValueIsReleased) {
    const std::string classes =
        "struct Pair { int a; public int y; }\nclass O { public Pair Q { read { } } }\n";
    ASSERT_EQ(Walk(classes + "class K { F() { O o; o.Q.y; } }", u"K", u"F", -1, true), u"pass 1 done");
    EXPECT_EQ(walk.InternalError, u"");
    EXPECT_TRUE(walk.Operands.empty());
    EXPECT_EQ(walk.Code.substr(walk.Code.size() - 35), "55 00 00 00 00 00 00 00 04 00 00 00");
    ASSERT_GE(walk.Routes.size(), 2u);
    const KRtStackWindItem &mark = walk.Routes[walk.Routes.size() - 2];
    EXPECT_TRUE(mark.IsMark());
    EXPECT_EQ(mark.Position, int32_t(walk.Code.size() + 1) / 3 - 12);
    EXPECT_EQ(walk.Routes.back().StackDelta, -4);

    // A property not read is no value yet.
    EXPECT_EQ(Walk(classes + "class K { F() { O o; o.Q; } }", u"K", u"F", -1, true),
              u"(3, 22): Expected assignment, increment, decrement, method call or constructor call");
}

// A method called on a value read onto the stack gets the value's address (or, for a reference,
// the counted reference) as its object; a result is copied below the value, and the value is
// released behind a mark, so that an exception raised while only the value is left releases it.
TEST_F(StackedValuesTest, MethodsCalledOnStackedValues) {
    struct Case {
        const char *statement;
        const char *code;
        const char *routes;
    };
    const char *const readQ = "06 00 00 00 00 00 00 00 16 00 00 00 00 00 00 00 56 00 00 00 00 00 00 00 "
                              "52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00 ";
    const Case cases[] = {
        // A struct value, a procedure: the address dropped with the call's check, then the value.
        {"o.Q.Touch();",
         "3B 00 00 00 08 00 00 00 %Q07 00 00 00 F8 FF FF FF 1B 56 00 00 00 01 00 00 00 50 00 00 00 00 00 00 00 "
         "55 00 00 00 00 00 00 00 08 00 00 00",
         "0:+8 16:R+4 32:M 32:R-4 40:R+0 56:+4 65:M 65:R-4 73:M 73:R-8"},
        // A struct value, a function: the result's room beneath the value, the copy down, the value
        // released, then the dropped result.
        {"o.Q.Get();",
         "3B 00 00 00 04 00 00 00 3B 00 00 00 08 00 00 00 %Q07 00 00 00 F8 FF FF FF 3B 00 00 00 04 00 00 00 "
         "1B 56 00 00 00 01 00 00 00 50 00 00 00 00 00 00 00 2F 00 00 00 FC FF FF FF F0 FF FF FF 04 00 00 00 "
         "54 00 00 00 04 00 00 00 55 00 00 00 00 00 00 00 08 00 00 00 55 00 00 00 00 00 00 00 04 00 00 00",
         "0:+4 8:+8 24:R+4 40:M 40:R-4 48:R+0 64:+4 72:+4 81:M 81:R-4 89:M 105:-4 113:M 113:R-8 125:M 125:R-4"},
        // A reference: counted for the call, the result copied down, the reference released.
        {"o.P.M();",
         "3B 00 00 00 04 00 00 00 3B 00 00 00 04 00 00 00 %Q07 00 00 00 FC FF FF FF 3B 00 00 00 04 00 00 00 "
         "16 00 00 00 00 00 00 00 56 00 00 00 01 00 00 00 52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00 "
         "2F 00 00 00 FC FF FF FF F4 FF FF FF 04 00 00 00 54 00 00 00 04 00 00 00 52 00 00 00 00 00 00 00 "
         "21 00 00 00 00 00 00 00 55 00 00 00 00 00 00 00 04 00 00 00",
         "0:+4 8:+4 24:R+4 40:M 40:R-4 48:R+0 64:+4 72:R+4 88:M 88:R-4 96:R+0 104:M 120:-4 128:M 128:R-4 136:R+0 "
         "144:M 144:R-4"},
    };
    const std::string classes = "class In { public int M() { } }\n"
                                "struct Pair { int a; public int y; public Touch() { } public int Get() { } }\n"
                                "class O { public In P { read { } } public Pair Q { read { } } }\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        std::string code = c.code;
        code.replace(code.find("%Q"), 2, readQ);
        EXPECT_EQ(WalkText(classes + "class K { F() { O o; " + c.statement + " } }", u"K", u"F", true), code);
        std::string routes;
        for (const KRtStackWindItem &record : walk.Routes) {
            if (!routes.empty()) routes += ' ';
            routes += std::to_string(record.Position) + ":";
            if (record.IsMark()) {
                routes += "M";
                continue;
            }
            if (record.HasRoute()) routes += "R";
            routes += (record.StackDelta >= 0 ? "+" : "") + std::to_string(record.StackDelta);
        }
        EXPECT_EQ(routes, c.routes);
    }
}

}  // namespace
