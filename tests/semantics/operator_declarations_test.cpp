// The rules of operator and cast declarations, checked when pass 2 reaches the declaring class:
// one case per message, and the modifiers that only a model changed by hand can carry.
#include <string>

#include "core/Localization.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "routines/Pass2TestSupport.h"
#include "support/UText.h"

namespace {

std::u16string U(const std::string &utf8) { return Text(UFromBytes(utf8)); }

class OperatorDeclarations : public Pass2Test {
protected:
    std::u16string Check(const std::string &source) { return Compile(StartClass() + source); }

    // Gives parameter `index` of the first static routine of class K the modifier before pass 2.
    void SetModifier(int index, int modifier) {
        static int parameter, value;
        parameter = index;
        value = modifier;
        beforePass2 = [](KScriptEngine &engine) {
            ForEachClass(&engine, engine.RootNamespace.get(), true, [](KScriptEngine *, KScriptClass *type) {
                if (Text(type->Name) == u"K") type->StaticRoutines[0].Routine->At(parameter).Modifier = value;
            });
        };
    }
};

TEST_F(OperatorDeclarations, EachBrokenRuleIsReportedWhereItIs) {
    const struct {
        const char *Source;
        const char *Out;
    } cases[] = {
        {"class K { public static K operator(K a) { return (a); } }\n",
         "(2, 38): Только параметр или только возвращаемое значение оператора приведения должно быть типа 'K'"},
        {"class K { public static double operator(int a) { return (0.0); } }\n",
         "(2, 45): Возвращаемое значение или параметр оператора приведения должен быть типа 'K'"},
        // a cast is made with no source range of its own
        {"class P { }\nclass K : P { public static K operator(P a) { return (null); } }\n",
         "(0, 0): Нельзя создать оператор приведения родительского класса 'P' к классу наследнику 'K'"},
        {"class P { }\nclass K : P { public static P explicit operator(K a) { return (null); } }\n",
         "(0, 0): Нельзя создать оператор приведения класса наследника 'K' к родительскому классу 'P'"},
        {"namespace N { class P { } class M : P { } }\nclass K : N.M { public static N.P operator(K a) { return (null); } }\n",
         "(0, 0): Нельзя создать оператор приведения класса наследника 'K' к родительскому классу 'N.P'"},
        {"class K { public static K operator -(int a) { return (null); } }\n",
         "(2, 42): Параметр перегруженного оператора должен быть типа 'K'"},
        {"class K { public static int operator +(int a, int b) { return (a); } }\n",
         "(2, 44): Хотя бы один параметр перегруженного оператора должен быть типа 'K'"},
        // the same cast in both classes, whether implicit or explicit: the other class's is the error
        {"class A { public static B operator(A a) { return (null); } }\n"
         "class B { public static B explicit operator(A a) { return (null); } }\n",
         "(0, 0): Дубликат перегруженного оператора B.operator B(A)\n"
         "[Info] (0, 0): Перегруженный оператор A.operator B(A)"},
        {"class A { public static A operator +(A a, B b) { return (a); } }\n"
         "class B { public static B operator +(A a, B b) { return (b); } }\n",
         "(3, 36): Дубликат перегруженного оператора B B.operator +(A, B)\n"
         "[Info] (2, 36): Перегруженный оператор A A.operator +(A, B)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        EXPECT_EQ(Check(c.Source), U(c.Out));
    }
}

TEST_F(OperatorDeclarations, WellFormedDeclarationsPass) {
    const char *const sources[] = {
        "class K { public static int operator(K a) { return (0); } public static K operator(int a) { return (null); }\n"
        "  public static K operator -(K a) { return (a); } public static K operator +(K a, K b) { return (a); }\n"
        "  public static bool operator ==(int a, K b) { return (false); } }\n",
        // operators are not inherited: a class that only inherits them has nothing to check
        "class P { public static P operator -(P a) { return (a); } }\nclass K : P { }\n",
        // the duplicate test compares operand types only where they differ
        "class A { public static A operator +(A a, B b) { return (a); } }\n"
        "class B { public static B operator +(B a, A b) { return (b); } }\n",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Check(source), u"pass 2 done");
    }
}

// The declaration parser refuses ref and out here; a model changed by hand still meets the rules.
TEST_F(OperatorDeclarations, OperandsPassedByReferenceAreRefused) {
    SetModifier(1, KScriptLocalVars::ModifierOut);
    EXPECT_EQ(Check("class K { public static K operator(int a) { return (null); } }\n"),
              U("(2, 40): Параметр оператора приведения не может иметь модификатор 'out'"));
    SetModifier(1, KScriptLocalVars::ModifierRef);
    EXPECT_EQ(Check("class K { public static K operator -(K a) { return (a); } }\n"),
              U("(2, 40): Параметр перегруженного оператора не может иметь модификатор 'ref'"));
    SetModifier(2, KScriptLocalVars::ModifierRef);
    MessageLanguage = 0;
    EXPECT_EQ(Check("class K { public static K operator -(K a, int b) { return (a); } }\n"),
              U("(2, 47): Параметр перегруженного оператора не может иметь модификатор 'ссылка'"));
}

}  // namespace
