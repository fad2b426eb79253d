// Scopes that hold many names: a duplicate member among many members of a class (in every list,
// after the destructor moved the virtual routines, after an event was filled in, across the parts of
// a partial class), a clash among many overloads and casts, and many overrides of inherited
// overloads, with their rules and the hiding rule, report and run exactly as among a few.
#include <functional>
#include <string>

#include "EndToEndCase.h"

namespace {

// The lines line(0) .. line(count - 1), each ended.
std::string Lines(int count, const std::function<std::string(int)> &line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i) + "\n";
    return text;
}
std::string N(int i) { return std::to_string(i); }

const std::string StartClass = "class Program { public static int Startup(string a) { return (0); } }\n";
// The empty classes K0 .. K39, one line each.
const std::string ArgumentClasses = Lines(40, [](int i) { return "class K" + N(i) + " { }"; });

const std::string ManyFields =
    "class Big\n{\n" + Lines(40, [](int i) { return "    int f" + N(i) + ";"; }) + "    int f7;\n}\n" + StartClass;
const std::string AfterTheDestructor =
    "class Big\n{\n" + Lines(40, [](int i) { return "    public virtual int v" + N(i) + "() { return (0); }"; }) +
    "    ~Big() { }\n    int v5;\n}\n" + StartClass;
const std::string ManyEvents = "class Big\n{\n" +
                               Lines(40, [](int i) { return "    public event E" + N(i) + "(int v);"; }) +
                               "    public event E39();\n}\n" + StartClass;
const std::string NestedAfterFields =
    "class Big\n{\n" + Lines(40, [](int i) { return "    int f" + N(i) + ";"; }) + "    class f3 { }\n}\n" + StartClass;
const std::string ManyParts = Lines(40, [](int i) { return "partial class P { public int f" + N(i) + "; }"; }) +
                              "partial class P { public int f2; }\n" + StartClass;
const std::string ManyOverloads =
    ArgumentClasses + "class Big\n{\n" +
    Lines(40, [](int i) { return "    public int F(K" + N(i) + " x) { return (" + N(i) + "); }"; }) +
    "    public int F(K7 y) { return (0); }\n}\n" + StartClass;
const std::string ManyCasts = ArgumentClasses + "class Big\n{\n" +
                              Lines(40, [](int i) { return "    public static K" + N(i) + " operator(Big a) { }"; }) +
                              "    public static K3 explicit operator(Big b) { }\n}\n" + StartClass;

// A class Base with the virtual overloads F(K0) .. F(K39) (and `plain` after them), and Derived :
// Base, which overrides F(K0) .. F(K38), declares `last` and then `more`.
std::string Overrides(const std::string &last, const std::string &more = "", const std::string &plain = "") {
    return ArgumentClasses + "class Base\n{\n" +
           Lines(40, [](int i) { return "    public virtual int F(K" + N(i) + " x) { return (" + N(i) + "); }"; }) +
           plain + "}\nclass Derived : Base\n{\n" +
           Lines(39,
                 [](int i) { return "    public override int F(K" + N(i) + " x) { return (" + N(i + 100) + "); }"; }) +
           "    " + last + "\n" + more + "}\n";
}
const std::string OverrideK39 = "public override int F(K39 x) { return (139); }";
const std::string OverridesRun = Overrides(OverrideK39) +
                                 "class Program { public static int Startup(string a) {\n"
                                 "  Base b = Derived(); return (b.F(K7()) + b.F(K39()) - b.F(K0())); } }\n";
const std::string OverrideOfAnotherAccess = Overrides("protected override int F(K39 x) { return (139); }") + StartClass;
const std::string OverrideOfNothing =
    Overrides(OverrideK39, "    public override int F(Base x) { return (0); }\n") + StartClass;
const std::string PlainRoutineHiding =
    Overrides(OverrideK39, "    public int F(int x) { return (1); }\n", "    public int F(int x) { return (x); }\n") +
    StartClass;

const KEndToEndCase LargeScopeCases[] = {
    {"DuplicateFieldAmongManyFields",
     ManyFields.c_str(),
     255,
     {"[Error] a.tovic (43, 9): Cannot declare field 'f7', field is already declared ",
      "[Info] a.tovic (10, 9): Previous field name 'f7'"},
     {"[Ошибка] a.tovic (43, 9): Нельзя объявить поле 'f7', уже существует поле с таким именем",
      "[Инфо] a.tovic (10, 9): Предыдущий поле c именем 'f7'"}},
    // The destructor goes in front of the virtual routines declared before it.
    {"FieldNamedLikeAVirtualRoutineAfterTheDestructor",
     AfterTheDestructor.c_str(),
     255,
     {"[Error] a.tovic (44, 9): Cannot declare field 'v5', virtual method is already declared ",
      "[Info] a.tovic (8, 24): Previous virtual method name 'v5'"},
     {"[Ошибка] a.tovic (44, 9): Нельзя объявить поле 'v5', уже существует виртуальный метод с таким именем",
      "[Инфо] a.tovic (8, 24): Предыдущий виртуальный метод c именем 'v5'"}},
    // An event's entry is filed before the event is made: the last one is found once it is.
    {"EventDeclaredAgainAmongManyEvents",
     ManyEvents.c_str(),
     255,
     {"[Error] a.tovic (43, 18): Cannot declare event 'E39', event is already declared ",
      "[Info] a.tovic (42, 18): Previous event name 'E39'"},
     {"[Ошибка] a.tovic (43, 18): Нельзя объявить событие 'E39', уже существует событие с таким именем",
      "[Инфо] a.tovic (42, 18): Предыдущий событие c именем 'E39'"}},
    {"NestedClassNamedLikeOneOfManyFields",
     NestedAfterFields.c_str(),
     255,
     {"[Error] a.tovic (43, 11): Cannot declare class 'f3', field is already declared ",
      "[Info] a.tovic (6, 9): Previous field name 'f3'"},
     {"[Ошибка] a.tovic (43, 11): Нельзя объявить класс 'f3', уже существует поле с таким именем",
      "[Инфо] a.tovic (6, 9): Предыдущий поле c именем 'f3'"}},
    {"FieldOfALaterPartAmongManyParts",
     ManyParts.c_str(),
     255,
     {"[Error] a.tovic (41, 30): Cannot declare field 'f2', field is already declared ",
      "[Info] a.tovic (3, 30): Previous field name 'f2'"},
     {"[Ошибка] a.tovic (41, 30): Нельзя объявить поле 'f2', уже существует поле с таким именем",
      "[Инфо] a.tovic (3, 30): Предыдущий поле c именем 'f2'"}},
    // The parameters' names take no part in a signature.
    {"SignatureDeclaredAgainAmongManyOverloads",
     ManyOverloads.c_str(),
     255,
     {"[Error] a.tovic (50, 16): 'целочисленное Big.F(K7)' already exists",
      "[Info] a.tovic (83, 16): 'целочисленное Big.F(K7)'"},
     {"[Ошибка] a.tovic (50, 16): 'целочисленное Big.F(K7)' уже существует",
      "[Инфо] a.tovic (83, 16): 'целочисленное Big.F(K7)'"}},
    // Casts from one class clash only when they convert to one target.
    {"CastToOneTargetDeclaredAgainAmongManyCasts",
     ManyCasts.c_str(),
     255,
     {"[Error] 'Big.operator K3(Big)' already exists", "[Info] 'Big.operator K3(Big)'"},
     {"[Ошибка] 'Big.оператор K3(Big)' уже существует", "[Инфо] 'Big.оператор K3(Big)'"}},
    Returns("ManyOverridesOfInheritedOverloads", OverridesRun.c_str(), 146),
    {"OneOfManyOverridesChangesTheAccess",
     OverrideOfAnotherAccess.c_str(),
     255,
     {"[Error] a.tovic (125, 28): Нельзя переопределить изоляцию замещающей функции 'целочисленное Derived.F(K39)', "
      "необходима изоляция 'public'"},
     {"[Ошибка] a.tovic (125, 28): Нельзя переопределить изоляцию замещающей функции 'целочисленное "
      "Derived.F(K39)', необходима изоляция 'открытые'"}},
    {"OverrideOfNothingAmongManyOverrides",
     OverrideOfNothing.c_str(),
     255,
     {"[Error] a.tovic (126, 25): Для функции 'целочисленное Derived.F(Base)' с модификатором 'override' "
      "отсутствует соответствующая функция с модификатором 'virtual' в родительском классе"},
     {"[Ошибка] a.tovic (126, 25): Для функции 'целочисленное Derived.F(Base)' с модификатором 'замещающие' "
      "отсутствует соответствующая функция с модификатором 'виртуальные' в родительском классе"}},
    {"PlainRoutineHidingAmongManyOverrides",
     PlainRoutineHiding.c_str(),
     255,
     {"[Error] a.tovic (127, 16): Class member 'целочисленное Derived.F(целочисленное)' hides 'целочисленное "
      "Base.F(целочисленное)', use keyword hide"},
     {"[Ошибка] a.tovic (127, 16): Член класса 'целочисленное Derived.F(целочисленное)' скрывает 'целочисленное "
      "Base.F(целочисленное)', воспользуйтесь ключевым словом скрывающие"}},
};
TOVIC_END_TO_END_SUITE(LargeScopes, LargeScopeCases);

}  // namespace
