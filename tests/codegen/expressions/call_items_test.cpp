// "(" that no name takes: fields and locals declared in constructor form, and event invocations.
#include <cstdio>
#include <vector>

#include "ExpressionTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/CallItems.h"
#include "codegen/statements/StatementExpressions.h"
#include "model/Statements.h"
#include "support/UText.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;
using Exp = KScriptParsedExp;

// The list class every event derives from, as the compiler relies on it, on line 1.
const std::string Events =
    "namespace Service { struct EventHandler { public object Target; public int Code; } } "
    "class List<T> { public T* Storage; public int _Quantity; public static Assign(ref List<T> target, T handler) { } }\n";

const std::string Counter = "class Counter { public int n; public Counter(int s) { n = s; } }\n";

class CallItemsTest : public ExpressionTest {
protected:
    // Hex grouped for the reader ("3D 00000000") as the walk prints it ("3D 00 00 00 00").
    static std::string Spaced(const std::string &grouped) {
        const std::string digits = Squeeze(grouped);
        return SpacedHex(reinterpret_cast<const uint8_t *>(Bytes(digits).data()), uint32_t(digits.size() / 2));
    }
    static std::string Bytes(const std::string &digits) {
        std::string bytes;
        for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
        return bytes;
    }

    // The code of an invocation statement whose value is used, and the operand it leaves.
    struct Walked {
        std::string Code;
        Operand Result;
    };
    Walked CompiledCall(const std::string &source) {
        const std::u16string result = Walk(source, u"K", u"F", -1, false);
        if (result != u"pass 1 done") return {Utf8(result), {}};
        if (walk.Operands.size() != 1) return {"operands: " + std::to_string(walk.Operands.size()), {}};
        return {walk.Code, walk.Operands[0]};
    }

    static std::string Utf8(const std::u16string &text) { return Utf8Text(UString(text.c_str())); }

    // The code of the last statement of K.F (its value dropped, as a statement's), or the messages.
    std::string CodeOf(const std::string &source) { return ExpressionTest::CodeOf(source, true); }

    // The code of the initialiser of field `field` of class `owner`, compiled as the class's
    // assembly compiles it (no routine, the class as scope).
    std::string InitialiserOf(const std::string &source, const char16_t *owner, const char16_t *field) {
        const std::u16string result = Run(source, [&](KScriptEngine &engine) {
            KScriptClass *type = FindClass(engine, owner);
            KScriptObj *initialiser = FindField(type, field).Declaration->Initializer->Get();
            WalkIn(engine, type, nullptr, type, initialiser, true);
        });
        if (result != u"pass 1 done") return Utf8(result);
        return walk.InternalError.empty() ? walk.Code : walk.Code + " | " + Utf8(walk.InternalError);
    }
};

// A struct is built in its slot; an object of a reference class is allocated, constructed and
// moved into its variable, with the new object released when the constructor raises.
TEST_F(CallItemsTest, LocalsInConstructorForm) {
    EXPECT_EQ(CodeOf("struct Point { public int x; public int y; public Point(int a, int b) { } }\n"
                     "class K { F() { Point p(1, 2); } }"),
              Spaced("06 000000 00000000 1B 3D 000000 01000000 3D 000000 02000000 56 000000 00000000 "
                     "54 000000 04000000 54 000000 04000000 50 00000000 000000"));

    EXPECT_EQ(CodeOf(Counter + "class K { F() { Counter k(2); } }"),
              Spaced("06 000000 00000000 1B 01 000000 10000000 3D 000000 02000000 56 000000 00000000 "
                     "55 00000000 000000 04000000 28 20 52 00000000 000000 21 00000000 000000 50 00000000 000000"));
}

// The field is addressed through the constructor's this. An object held in place counts on its
// owner's count word: before its constructor runs, each part of it (one per row of its class) gets
// as its header word the owner's header word + the field's offset + the count word + the part's
// offset, read through this at run time; the field's own count word is left alone. The object is
// passed to its constructor without a count and removed again as a plain word. The initialiser of
// a derived class's field reaches that field, not the inherited one at the same position of the
// own list.
TEST_F(CallItemsTest, FieldsInConstructorForm) {
    auto word = [](int32_t value) {
        char text[9];
        const auto bits = uint32_t(value);
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF,
                      bits >> 24);
        return std::string(text);
    };
    auto expected = [&](int32_t offset, std::vector<int32_t> parts) {
        std::string code = "05 000000 00000000 " + word(offset) + " 1C 000000 " + word(-offset) +
                           " 30 000000 FCFFFFFF FCFFFFFF 4B 000000 " + word(offset + 4);
        int32_t added = 0;
        for (const int32_t part : parts) {
            if (part != added) code += " 4B 000000 " + word(part - added);
            added = part;
            code += " 1C 000000 " + word(4 + part) + " 31 000000 F8FFFFFF FCFFFFFF 4F";
        }
        return Spaced(code + " 4F 0A 000000 04000000 1B 1B 3D 000000 05000000 56 000000 00000000 "
                             "54 000000 04000000 50 00000000 000000 50 00000000 000000");
    };
    EXPECT_EQ(InitialiserOf(Counter + "class Holder { public Counter c(5); }", u"Holder", u"c"), expected(8, {0}));
    EXPECT_EQ(InitialiserOf(Counter + "class A { public int z; }\nclass Holder : A { public int w; public Counter c(5); }",
                            u"Holder", u"c"),
              expected(16, {0}));
    EXPECT_EQ(InitialiserOf("class A0 { public int a; }\nclass B0 { public int b; }\n"
                            "class Counter : A0, B0 { public Counter(int s) { } }\nclass Holder { public Counter c(5); }",
                            u"Holder", u"c"),
              expected(8, {0, 12}));
}

// Without result: index, object slot, argument, the invocation (its event 16 bytes down), Return,
// then the argument, the index and object slot, and the event reference go; a procedure call.
TEST_F(CallItemsTest, EventInvocationWithoutResult) {
    EXPECT_EQ(CodeOf(Events + "event Notify(int v);\nclass K { Notify e; F() { e(5); } }"),
              Spaced("05 000000 F4FFFFFF 08000000 18 3D 000000 00000000 3B 000000 04000000 3D 000000 05000000 "
                     "64 00000000 000000 F0FFFFFF 00000000 62 54 000000 04000000 54 000000 08000000 "
                     "52 00000000 000000 21 00000000 000000"));
    EXPECT_EQ(CompiledCall(Events + "event Notify(int v);\nclass K { Notify e; F() { e(5); } }").Result.Kind,
              Operand::OperandProcedureCall);
}

// With a result: a slot beneath the event reference for the final result and one per handler;
// the last handler's result moves down at the end. A result that holds references is moved out
// and released before each further handler; a plain struct is not.
TEST_F(CallItemsTest, EventInvocationWithResult) {
    const std::string invocation = "05 000000 F4FFFFFF 08000000 18 3D 000000 00000000 3B 000000 %l 3B 000000 04000000 "
                                   "3D 000000 05000000 64 00000000 000000 %d %l ";
    auto head = [&](const char *size, const char *depth) {
        std::string code = invocation;
        code.replace(code.find("%l"), 2, size);
        code.replace(code.find("%d"), 2, depth);
        code.replace(code.find("%l"), 2, size);
        return code;
    };
    const Walked plain = CompiledCall(Events + "struct P { public int a; public int b; }\nevent P Ask(int v);\n"
                                               "class K { Ask e; F() { e(5); } }");
    EXPECT_EQ(plain.Code, Spaced("3B 000000 08000000 " + head("08000000", "E8FFFFFF") +
                                 "62 54 000000 04000000 2D 000000 F4FFFFFF E4FFFFFF 08000000 54 000000 10000000 "
                                 "52 00000000 000000 21 00000000 000000"));
    EXPECT_EQ(plain.Result.Kind, Operand::OperandValue);
    EXPECT_EQ(plain.Result.IsValue, 1);

    const Walked counted = CompiledCall(Events + "event string Ask(int v);\nclass K { Ask e; F() { e(5); } }");
    EXPECT_EQ(counted.Code, Spaced("3B 000000 04000000 " + head("04000000", "ECFFFFFF") +
                                   "3A 000000 04000000 2D 000000 E0FFFFFF FCFFFFFF 04000000 51 20 "
                                   "62 54 000000 04000000 2D 000000 F8FFFFFF ECFFFFFF 04000000 54 000000 0C000000 "
                                   "52 00000000 000000 21 00000000 000000"));
    EXPECT_EQ(counted.Result.Kind, Operand::OperandValue);
    EXPECT_EQ(counted.Result.IsValue, 0);
}

// After the last handler the invocation takes its route: to the argument's release right after the
// Return.
TEST_F(CallItemsTest, TheInvocationRoutesToTheArgumentsRelease) {
    const std::string source = Events + "event Notify(int v);\nclass K { Notify e; F() { e(5); } }";
    int32_t jump = 0;
    int32_t at = -1;
    ASSERT_EQ(Run(source,
                  [&](KScriptEngine &engine) {
                      KScriptClass *type = FindClass(engine, u"K");
                      KScriptObjRoutine *routine = FindRoutine(type, u"F");
                      KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
                      BuildExpression(&engine, work, static_cast<Exp *>(Statement(routine, -1)), routine->Body,
                                      routine, type, true);
                      const uint8_t *code = work->Code->Block();
                      for (int32_t p = 0; p < work->Code->End(); p += kVMOpSize[code[p]])
                          if (code[p] == VMOpByte(KVMOp::E_PrepareCallEvent)) at = p;
                      if (at >= 0) jump = ReadI32(code + at + KVMOp_E_PrepareCallEvent::ExceptionJump);
                      engine.Codegen->WorksPool.ReleaseAll();
                  }),
              u"pass 1 done");
    ASSERT_GE(at, 0);
    EXPECT_EQ(jump, int32_t(kVMOpSize[VMOpByte(KVMOp::E_PrepareCallEvent)] + kVMOpSize[VMOpByte(KVMOp::Return)]));
}

TEST_F(CallItemsTest, RefusedCalls) {
    struct Case {
        std::string source;
        const char *message;
    };
    const Case cases[] = {
        {"class Foo { }\nclass K { F() { Foo x; x(1); } }",
         "(2, 25): Недопустимое обращение к переменной типа 'Foo' как к событию"},
        {"class K { static P() { } F() { P()(1); } }", "(1, 35): Процедура не возвращает необходимое значение"},
        // The handler list is checked before the arguments are compiled.
        {"namespace Service { struct EventHandler { public object Target; public int Code; } } "
         "class List<T> { public int pad; public T* Storage; public int _Quantity; }\n"
         "event Notify(int v);\nclass K { Notify e; F() { e(nothing); } }",
         "(3, 27): Для использования событий необходим класс 'List<>' с полем '* Storage' располагающемся в начале"},
        {"namespace Service { struct EventHandler { public object Target; public int Code; } } "
         "class List<T> { public T* Storage; public double _Quantity; }\n"
         "event Notify(int v);\nclass K { Notify e; F() { e(nothing); } }",
         "(3, 27): Для использования событий необходим класс 'List<>' с полем 'ptrdiff__t _Quantity' "
         "располагающемся после поля '* Storage'"},
        {Events + "event Notify(int v);\nclass K { Notify e; F() { e(\"text\"); } }",
         "(3, 28): Несовместимые параметры вызова события типа 'Notify'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CodeOf(c.source), c.message);
    }
}

// "(" after a method name that no name item or member access called: refused at the "(".
TEST_F(CallItemsTest, AMethodNameIsNotCalledByALaterParenthesis) {
    std::u16string message;
    ASSERT_EQ(Run("class K { static P() { } F() { P()(1); } }",
                  [&](KScriptEngine &engine) {
                      KScriptClass *type = FindClass(engine, u"K");
                      KScriptObjRoutine *routine = FindRoutine(type, u"F");
                      auto *expression = static_cast<Exp *>(Statement(routine, -1));
                      const Exp::KSeqItem *opening = expression->First();
                      do opening = expression->Next(opening);
                      while (opening->Kind != Exp::ItemMethodArgsBegin || opening == expression->Next(expression->First()));
                      KHandOperands hand(engine);
                      Operand &name = hand.Push(Operand::OperandMethodName, nullptr);
                      name.SourceRange = *expression->First();
                      KExpressionCompile compile;
                      compile.Engine = &engine;
                      compile.Work = hand.work;
                      compile.Expression = expression;
                      compile.Routine = routine;
                      compile.Class = type;
                      message = ReportedError(engine, [&] { CompileCallItem(compile, opening); });
                  }),
              u"pass 1 done");
    EXPECT_EQ(Utf8(message), "Недопустимое использование имени метода");
}

}  // namespace
