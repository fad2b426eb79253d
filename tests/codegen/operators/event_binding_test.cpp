// `e = M` and `e = obj.M`: the binding of a handler to an event, compiled over the operand records
// the walk leaves for the two sides.
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/operators/EventBinding.h"
#include "codegen/statements/StatementExpressions.h"
#include "expressions/ExpressionTestSupport.h"
#include "model/EntityTexts.h"
#include "model/Statements.h"
#include "support/UText.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;

// The list class every event derives from, as the compiler relies on it, on line 1.
const std::string Events =
    "namespace Service { struct EventHandler { public object Target; public int Code; } } "
    "class List<T> { public T* Storage; public int _Quantity; public static Assign(ref List<T> target, T handler) { } }\n";

const char *const AssignText = "List<Service.EventHandler>.Assign(ref List<Service.EventHandler>, Service.EventHandler)";

class EventBindingTest : public ExpressionTest {
protected:
    static std::string Utf8(const std::u16string &text) { return Utf8Text(UString(text.c_str())); }

    // In `source`, the last two statements of K.F are the two sides: each is walked into one work,
    // the left first, and the binding applied to the left record and the top one. The code as hex,
    // or the compile's messages.
    std::string Bind(const std::string &source, const char16_t *owner = u"K") {
        bound.clear();
        const std::u16string result = Run(source, [&](KScriptEngine &engine) {
            KScriptClass *type = FindClass(engine, owner);
            KScriptObjRoutine *routine = FindRoutine(type, u"F");
            KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
            try {
                for (int index : {-2, -1}) {
                    auto *side = static_cast<KScriptParsedExp *>(Statement(routine, index));
                    CompileExpressionItems(&engine, work, side, side->First(), routine->Body, routine, type,
                                           FindThisParameter(routine), false, -1);
                }
                AssignMethodToEvent(&engine, *work, 0, 0, work->Operands.Count() - 1);
            } catch (...) {
                engine.Codegen->WorksPool.ReleaseAll();
                throw;
            }
            walk = KWalk{};
            walk.Code = SpacedHex(work->Code->Block(), work->Code->Size());
            for (const KRtStackWindItem &record : *work->Routes) walk.Routes.push_back(record);
            for (const Operand &operand : work->Operands) walk.Operands.push_back(operand);
            for (int i = 0; i < engine.Codegen->LinkTargets.Routines.Count(); ++i)
                bound.push_back(Utf8(Text(RoutineSignatureText(*engine.Codegen->LinkTargets.Routines.At(i), true))));
            engine.Codegen->WorksPool.ReleaseAll();
        });
        return result == u"pass 1 done" ? walk.Code : Utf8(result);
    }

    std::vector<std::string> bound;  // the routines the code names, by their link-target index
};

// Hex grouped for the reader ("3D 00000000") as the binding's code prints ("3D 00 00 00 00").
std::string Spaced(const std::string &grouped) {
    const std::string digits = Squeeze(grouped);
    std::string text;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) text += (text.empty() ? "" : " ") + digits.substr(i, 2);
    return text;
}

// The handler pair {object, code address} above the event variable's address, the call of Assign,
// the pair removed: this counted for an instance method and given back, 0 for a static one, the
// virtual slot's address for a virtual one.
TEST_F(EventBindingTest, BareMethodNames) {
    EXPECT_EQ(Bind(Events + "event Notify(int v);\nclass K { Notify e; M(int v) { } F() { e; M; } }"),
              Spaced("05 000000 F4FFFFFF 08000000 1B 04 000000 F4FFFFFF 19 57 000000 00000000 56 000000 01000000 "
                     "4F 52 00000000 000000 21 00000000 000000"));
    EXPECT_EQ(bound, (std::vector<std::string>{"K.M(целочисленное)", AssignText}));
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].AddressPushed, 1);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);

    EXPECT_EQ(Bind(Events + "event Notify(int v);\nclass K { static S(int v) { } F() { Notify e; e; S; } }"),
              Spaced("06 000000 00000000 1B 3D 000000 00000000 57 000000 00000000 56 000000 01000000 "
                     "55 00000000 000000 08000000"));
    EXPECT_EQ(Bind(Events + "event Notify(int v);\nclass K { public virtual V(int v) { } F() { Notify e; e; V; } }"),
              Spaced("06 000000 00000000 1B 04 000000 F4FFFFFF 19 60 000000 01000000 56 000000 00000000 "
                     "4F 52 00000000 000000 21 00000000 000000"));
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
    EXPECT_EQ(walk.Operands[0].CodePosition, int32_t(Squeeze(walk.Code).size() / 2));
}

// obj.M: a variable object is pushed null-tested and moved to M's part; a value is tested for null
// and moved by SL_Inc; either is released after the call.
TEST_F(EventBindingTest, MethodsOfAnObject) {
    const std::string parts = Events + "event Notify(int v);\nclass A { int a; }\nclass B { int b; public Fire(int v) { } }\n"
                                       "class C : A, B { }\n";
    EXPECT_EQ(Bind(parts + "class K { F() { Notify e; C c; e; c.Fire; } }"),
              Spaced("06 000000 00000000 1B 06 000000 04000000 17 00000000 000000 0C000000 57 000000 00000000 "
                     "56 000000 01000000 4F 52 00000000 000000 21 00000000 000000"));
    EXPECT_EQ(Bind(parts + "class K { static C Make() { return (C()); } F() { Notify e; e; Make().Fire; } }"),
              Spaced("06 000000 00000000 1B 3B 000000 04000000 56 000000 00000000 58 00000000 000000 "
                     "0D 00000000 000000 4B 000000 0C000000 57 000000 01000000 56 000000 02000000 "
                     "4F 52 00000000 000000 21 00000000 000000"));
    ASSERT_EQ(walk.Operands.size(), 1u);
}

// The first overload in lookup order whose real parameters are the event's is bound.
TEST_F(EventBindingTest, TheFirstFittingOverloadIsBound) {
    const struct {
        const char *methods;
        const char *event;
        const char *chosen;
    } cases[] = {
        {"Add(string s) { } Add(int v) { }", "event Notify(int v);", "K.Add(целочисленное)"},
        {"Add(int v) { } Add(string s) { }", "event Notify(int v);", "K.Add(целочисленное)"},
        {"Add(string s) { } Add(int v) { }", "event Notify(string v);", "K.Add(строка)"},
        {"Add(int v) { } Add(ref int v) { }", "event Notify(ref int v);", "K.Add(ref целочисленное)"},
        {"int Add(int v) { return (v); } Add(int v, int w) { }", "event int Notify(int v);", "целочисленное K.Add(целочисленное)"},
        {"Add(int v) { }", "event int Notify(int v);", "K.Add(целочисленное)"},  // a procedure serves an event with a result
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.methods);
        Bind(Events + c.event + "\nclass K { " + c.methods + " F() { Notify e; e; Add; } }");
        ASSERT_FALSE(bound.empty());
        EXPECT_EQ(bound[0], c.chosen);
    }
}

TEST_F(EventBindingTest, RefusedBindings) {
    const struct {
        std::string source;
        const char *message;
    } cases[] = {
        {Events + "event Notify(int v);\nclass K { M(int v) { } F() { int x; x; M; } }",
         "(3, 37): Для присвоения метода необходимо событие слева от оператора '='"},
        {Events + "event Notify(int v);\nstruct K { M(int v) { } F() { Notify e; e; M; } }",
         "(3, 44): Для присвоения событию необходим метод класса, а не структуры"},
        {Events + "event Notify(int v);\nclass K { M(string v) { } int M(int v) { return (v); } F() { Notify e; e; M; } }",
         "(3, 72): Не найден подходящий по параметрам метод для присвоения событию типа 'Notify'"},
        {Events + "event Notify(int v);\nclass K { static S(int v) { } F() { Notify e; K k; e; k.S; } }",
         "(3, 57): Нельзя обратиться к статическому члену класса методу через экземпляр, используйте синтаксис 'K.S'"},
        {Events + "event Notify(int v);\nclass K { M(int v) { } static F() { Notify e; e; M; } }",
         "(3, 50): Для обращения к члену класса методу 'K.M(целочисленное)' необходим объект"},
        {Events + "event Notify(int v);\nclass K { public virtual M(int v) { } static F() { Notify e; e; M; } }",
         "(3, 65): Для обращения к члену класса виртуальному методу 'K.M(целочисленное)' необходим объект"},
        {"namespace Service { struct EventHandler { public object Target; public int Code; } } "
         "class List<T> { public T* Storage; public int _Quantity; public static Assign(List<T> target, T handler) { } }\n"
         "event Notify(int v);\nclass K { M(int v) { } F() { Notify e; e; M; } }",
         "(3, 40): Отсутствует необходимый для поддержки событий метод 'Список<>.Присвоить()'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Bind(c.source), c.message);
    }
}

}  // namespace
