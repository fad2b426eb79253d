/*
 * Compiles small sources, runs member selection against the resulting classes and compares the
 * chosen member, or the messages, with a text. Each table row goes through Run to Select, which
 * stores a callback in the fixture's inspect and then calls Compile; the callback builds the
 * lookup cursor, passes it to SelectMember and turns what the cursor then holds into text. The
 * result is that text when compilation ends without messages, and the messages otherwise, so one
 * expected string serves both outcomes. Sources are written with fixed lines and columns, because
 * the messages quote positions in them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompiledProgramFixture.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/MemberSelection.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "semantics/NameResolution.h"
#include "support/UText.h"

namespace {

// One selection: the member `name` of `searched` (empty for an indexer) with the argument classes,
// in the code of `context`.
struct Use {
    // For an operator this class only starts the lookup; the operands decide the result, as in the
    // case that searches V but gets the integer class's operator for int and double.
    std::u16string Searched;
    std::u16string Name;
    // Class names as the fixture's CallingWork takes them, with the modifier in front where there
    // is one, as in "ref Box"; "null" stands for a null argument.
    std::vector<std::u16string> Arguments;
    int Wanted = KWantedMember::Method;
    // With ResolveModeMember the member is reached through an instance, so a static one is
    // refused; with ResolveModeOperand it is a bare name, so an instance member used from an
    // unrelated class is refused for want of an object.
    int AccessMode = ResolveModeOperand;
    // The class whose code makes the call, which decides access to closed members. An empty name
    // gives SelectMember a null context, as the operator cases do.
    std::u16string Context = u"Program";
    // Makes a virtual method be called directly: A.V() is then kind 59 instead of 61. It is copied
    // to the cursor only for members found by name, so it has no effect on events and indexers.
    bool ThroughType = false;
};

class MemberSelectionTest : public CompiledProgramTest {
protected:
    struct Case {
        // Only the pointer is kept, so a source built in a std::string must outlive the table and
        // the Run call that uses it.
        const char *Source;
        Use Call;
        std::u16string Expected;
    };
    void Run(const std::vector<Case> &cases) {
        // The source is compiled anew for each case, so no selection sees an engine that an
        // earlier one has used.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.Source);
            EXPECT_EQ(Select(c.Source, c.Call), c.Expected);
        }
    }

    // The kind and text of the member chosen ("59 Program.F(строка)"), or the compile's messages.
    std::u16string Select(const std::string &source, const Use &use) {
        std::u16string chosen;
        // The callback fills chosen and reads use by reference; both are alive while Compile runs
        // below, which is when it is called.
        inspect = [&](KScriptEngine &engine) {
            KScriptClass *searched = ClassNamed(engine, use.Searched);
            ASSERT_NE(searched, nullptr);
            KBuildParsingWork *work = CallingWork(engine, use.Arguments);
            KScriptLookup cursor;
            if (use.Wanted == KWantedMember::EventInvocation) {
                cursor.Kind = KindEvent;
                cursor.Class = searched;
                // Takes the first event of the class, so a source for this kind has to declare the
                // event under test first.
                cursor.Found = searched->Events[0].Event;
            } else if (use.Wanted == KWantedMember::Indexer) {
                // The search starts at the last indexer the class itself declares. A class with
                // none, such as D, starts with KindNone and index -1, and its base classes have to
                // supply the candidates.
                cursor.Kind = searched->Indexers.Count() != 0 ? int(KindIndexer) : int(KindNone);
                cursor.Class = searched;
                cursor.Index = searched->Indexers.Count() - 1;
            } else {
                // Methods, constructors and operators start from an ordinary lookup by name;
                // SelectMember then picks the overload.
                FindMember(cursor, searched, RangeAt(use.Name.c_str(), 3));
                cursor.ThroughType = use.ThroughType ? 1 : 0;
            }
            // The three ranges have different columns, so a message shows which one it was
            // reported at: 3 is the member's name, 5 the opening bracket and 12 the closing one.
            // Refused arguments are reported at 5, a closed method or constructor at 3.
            SelectMember(&engine, *work, RangeAt(use.Name.c_str(), 3), use.Wanted, use.AccessMode,
                         use.Context.empty() ? nullptr : ClassNamed(engine, use.Context), cursor, RangeAt(u"(", 5),
                         RangeAt(u")", 12));
            // SelectMember leaves its choice in the cursor. The number is the kind: in these tests
            // 59 is a direct call of a method or constructor, 60 a static method, 61 a virtual
            // call, 52 an indexer, 27 an operator and 30 an event.
            chosen = Text(UString(int(cursor.Kind))) + u" ";
            // The kind decides how the choice is stored: Found is a class for an event and a
            // routine envelope for a method, while an indexer is given by Class and Index. The
            // casts are unchecked, so a new kind needs its own branch here.
            if (cursor.Kind == KindEvent)
                chosen += Text(static_cast<KScriptClass *>(cursor.Found)->GetText());
            else if (cursor.Kind == KindIndexer)
                chosen += Text(IndexerText(cursor.Class->Indexers[cursor.Index]));
            else
                chosen += Text(RoutineEnvelopText(*static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found)));
        };
        const std::u16string messages = Compile(source);
        return messages == u"pass 1 done" ? chosen : messages;
    }
};

const char *const Shapes = "class Base { } class Derived : Base { } class Other { }\n";

// Candidates are ranked by how many arguments match exactly. F with a Derived has one exact match
// against none, so F(Derived) wins. G with a Derived and an int has one exact match in both
// overloads, the int, and Base gains nothing for being nearer than object, so the call is
// ambiguous. H with an int has no exact match in either.
TEST_F(MemberSelectionTest, ExactBeatsConvertedAndEqualCountsAreAmbiguous) {
    const std::string overloads = std::string(Shapes) + "class Program {\n"
                                                        "  static F(object o) { }\n"
                                                        "  static F(Derived d) { }\n"
                                                        "  static G(object o, int i) { }\n"
                                                        "  static G(Base b, int i) { }\n"
                                                        "  static H(double d) { }\n"
                                                        "  static H(string s) { }\n"
                                                        "  static K() { }\n"
                                                        "  static K(int a) { }\n"
                                                        "}\n";
    const std::vector<Case> cases = {
        {overloads.c_str(), {u"Program", u"F", {u"Derived"}}, u"60 Program.F(Derived)"},
        {overloads.c_str(), {u"Program", u"F", {u"Other"}}, u"60 Program.F(объект)"},
        {overloads.c_str(),
         {u"Program", u"G", {u"Derived", u"int"}},
         u"(9, 5): Неоднозначность, для вызова одинаково подходят методы 'Program.G(объект, целочисленное)' и "
         u"'Program.G(Base, целочисленное)'"},
        {overloads.c_str(),
         {u"Program", u"H", {u"int"}},
         u"(9, 5): Неоднозначность, для вызова одинаково подходят методы 'Program.H(вещественное)' и "
         u"'Program.H(строка)'"},
        {overloads.c_str(), {u"Program", u"K", {}}, u"60 Program.K()"},
        {overloads.c_str(),
         {u"Program", u"K", {u"string"}},
         u"(9, 5): Не найден метод 'K' с совместимыми параметрами в классе 'Program'"},
    };
    Run(cases);
}

// References never meet plain parameters: a null or a pointer fits only a parameter without
// modifier, a ref argument only a ref parameter of its own class.
TEST_F(MemberSelectionTest, ModifiersMustAgree) {
    const char *const source = "class Box { }\n"
                               "class Program {\n"
                               "  static H(ref Box b) { }\n"
                               "  static K(object* p) { }\n"
                               "  static M(Box b) { }\n"
                               "  static N(ref object* p) { }\n"
                               "}\n";
    // An int* converts to the plain object* of K, but N takes its object* by ref and accepts
    // neither a plain int* nor a ref int**. A null fits the plain Box of M and not the ref Box of
    // H.
    const std::vector<Case> cases = {
        {source,
         {u"Program", u"H", {u"null"}},
         u"(9, 5): Не найден метод 'H' с совместимыми параметрами в классе 'Program'"},
        {source, {u"Program", u"H", {u"ref Box"}}, u"60 Program.H(ref Box)"},
        {source,
         {u"Program", u"K", {u"ref int*"}},
         u"(9, 5): Не найден метод 'K' с совместимыми параметрами в классе 'Program'"},
        {source, {u"Program", u"K", {u"int*"}}, u"60 Program.K(объект*)"},
        {source, {u"Program", u"K", {u"null"}}, u"60 Program.K(объект*)"},
        {source,
         {u"Program", u"N", {u"int*"}},
         u"(9, 5): Не найден метод 'N' с совместимыми параметрами в классе 'Program'"},
        {source,
         {u"Program", u"N", {u"ref int**"}},
         u"(9, 5): Не найден метод 'N' с совместимыми параметрами в классе 'Program'"},
        {source,
         {u"Program", u"M", {u"ref Box"}},
         u"(9, 5): Не найден метод 'M' с совместимыми параметрами в классе 'Program'"},
        {source, {u"Program", u"M", {u"null"}}, u"60 Program.M(Box)"},
    };
    Run(cases);
}

TEST_F(MemberSelectionTest, AccessStaticUseAndVirtualDispatch) {
    const char *const source =
        "class A { M() { } public static S() { } public virtual V() { } public W() { } }\n"
        "class B { }\n"
        "struct P { public int x; }\n"
        "class Base { public virtual f() { } }\n"
        "class Derived : Base { public override f() { } }\n"
        "class Grandchild : Derived { }\n"
        "class Shape { public int Area(Circle c) { return (0); } }\n"
        "class Circle : Shape { public int R() { return (2); } private int Q() { return (3); } }\n"
        "class Closed { Closed(int a) { } public Closed() { } }\n";
    // Overload choice comes before the access check: Closed with an int picks the closed
    // constructor and reports it as inaccessible, and does not fall back to the public one. For
    // Grandchild the nearest override, Derived.f, is chosen and still called virtually. Shape may
    // call the public R of its derived class Circle but not the private Q.
    const std::vector<Case> cases = {
        {source,
         {u"A", u"M", {}, KWantedMember::Method, ResolveModeMember, u"B"},
         u"(9, 3): Закрытый метод класса недоступен 'A.M()'\n(1, 11): Метод класса объявлен закрытым 'A.M()'"},
        {source,
         {u"A", u"S", {}, KWantedMember::Method, ResolveModeMember, u"B"},
         u"(9, 3): Нельзя обратиться к статическому члену класса методу через экземпляр, используйте синтаксис "
         u"'A.S'"},
        {source, {u"A", u"S", {}, KWantedMember::Method, ResolveModeOperand, u"B"}, u"60 A.S()"},
        {source, {u"A", u"V", {}, KWantedMember::Method, ResolveModeMember, u"B"}, u"61 A.V()"},
        {source, {u"A", u"V", {}, KWantedMember::Method, ResolveModeOperand, u"A", true}, u"59 A.V()"},
        {source,
         {u"A", u"V", {}, KWantedMember::Method, ResolveModeOperand, u"B"},
         u"(9, 3): Для обращения к члену класса виртуальному методу 'A.V()' необходим объект"},
        {source,
         {u"A", u"W", {}, KWantedMember::Method, ResolveModeOperand, u"B"},
         u"(9, 3): Для обращения к члену класса методу 'A.W()' необходим объект"},
        {source, {u"Grandchild", u"f", {}, KWantedMember::Method, ResolveModeMember, u"Grandchild"}, u"61 Derived.f()"},
        {source,
         {u"Grandchild", u"f", {}, KWantedMember::Method, ResolveModeOperand, u"Grandchild"},
         u"61 Derived.f()"},
        {source,
         {u"Closed", u"Closed", {}, KWantedMember::Constructor, ResolveModeOperand, u"B"},
         u"59 Closed.Closed()"},
        {source,
         {u"Closed", u"Closed", {u"int"}, KWantedMember::Constructor, ResolveModeOperand, u"B"},
         u"(9, 3): Закрытый конструктор класса недоступен 'Closed.Closed(целочисленное)'\n"
         u"(9, 16): Конструктор класса объявлен закрытым 'Closed.Closed(целочисленное)'"},
        {source,
         {u"Circle", u"R", {}, KWantedMember::Method, ResolveModeMember, u"Shape"},
         u"59 целочисленное Circle.R()"},
        {source,
         {u"Circle", u"Q", {}, KWantedMember::Method, ResolveModeMember, u"Shape"},
         u"(9, 3): Закрытый метод класса недоступен 'целочисленное Circle.Q()'\n"
         u"(8, 67): Метод класса объявлен закрытым 'целочисленное Circle.Q()'"},
    };
    Run(cases);
}

// The candidates include the indexers of base classes, and there is no order of preference between
// two bases. D gets one fitting indexer from L and one from R, which is ambiguous. Both reaches
// the single indexer of Top through TL and through TR; it counts twice, so the message names it
// twice.
TEST_F(MemberSelectionTest, Indexers) {
    // The indexer of W with one index has only a write part and the one with two only a read part,
    // so the expected text also shows which part is named when there is no read.
    const char *const source = "class W { public int operator[int i] { write { } } public int operator[int r, int c] { "
                               "read { return (r); } } }\n"
                               "class L { public int operator[int i] { read { return (i); } } }\n"
                               "class R { public int operator[int i] { read { return (i); } } }\n"
                               "class D : L, R { }\n"
                               "class Top { public int operator[int i] { read { return (i); } } }\n"
                               "class TL : Top { } class TR : Top { } class Both : TL, TR { }\n"
                               "class Hidden { int operator[int i] { read { return (i); } } }\n"
                               "class Ctx { }\n"
                               "class Open : Ctx { public int operator[int i] { read { return (i); } } }\n"
                               "class Shut : Ctx { int operator[int i] { read { return (i); } } }\n"
                               "class Program { }\n";
    const std::vector<Case> cases = {
        {source, {u"W", u"", {u"int"}, KWantedMember::Indexer, 0}, u"52 W.write[целочисленное]"},
        {source,
         {u"W", u"", {u"int", u"int"}, KWantedMember::Indexer, 0},
         u"52 целочисленное W.read[целочисленное, целочисленное]"},
        {source,
         {u"W", u"", {u"string"}, KWantedMember::Indexer, 0},
         u"(9, 5): Не найден индексатор с совместимыми параметрами в классе 'W'"},
        {source,
         {u"D", u"", {u"int"}, KWantedMember::Indexer, 0},
         u"(9, 5): Неоднозначность, для вызова одинаково подходят индексаторы 'целочисленное R.read[целочисленное]' "
         u"и 'целочисленное L.read[целочисленное]'"},
        {source,
         {u"Both", u"", {u"int"}, KWantedMember::Indexer, 0},
         u"(9, 5): Неоднозначность, для вызова одинаково подходят индексаторы 'целочисленное Top.read[целочисленное]' "
         u"и 'целочисленное Top.read[целочисленное]'"},
        {source,
         {u"Hidden", u"", {u"int"}, KWantedMember::Indexer, 0},
         u"(9, 5): Закрытый индексатор класса недоступен 'целочисленное Hidden.read[целочисленное]'\n"
         u"(7, 20): Индексатор класса объявлен закрытым 'целочисленное Hidden.read[целочисленное]'"},
        {source,
         {u"Hidden", u"", {u"int"}, KWantedMember::Indexer, ResolveModeNone, u"Hidden"},
         u"52 целочисленное Hidden.read[целочисленное]"},
        // A class derived from the context class whose indexer the context class does not hold:
        // a public one is accessible, another one is not.
        {source,
         {u"Open", u"", {u"int"}, KWantedMember::Indexer, ResolveModeNone, u"Ctx"},
         u"52 целочисленное Open.read[целочисленное]"},
        {source,
         {u"Shut", u"", {u"int"}, KWantedMember::Indexer, ResolveModeNone, u"Ctx"},
         u"(9, 5): Закрытый индексатор класса недоступен 'целочисленное Shut.read[целочисленное]'\n"
         u"(10, 24): Индексатор класса объявлен закрытым 'целочисленное Shut.read[целочисленное]'"},
    };
    Run(cases);
}

// Operators: the left operand's class, then the right one's, then the root object class while
// nothing fits.
TEST_F(MemberSelectionTest, Operators) {
    // The one operator takes two V operands. W and V fit because the right operand's class V holds
    // it and a W converts to V. V and int do not, since the int cannot become a V.
    const char *const source = "class V { public static int operator + (V a, V b) { return (1); } }\n"
                               "class W : V { }\n"
                               "class Program { }\n";
    const std::vector<Case> cases = {
        {source,
         {u"V", u"+", {u"V", u"V"}, KWantedMember::Operator, ResolveModeOperand, u""},
         u"27 целочисленное V.operator +(V, V)"},
        {source,
         {u"V", u"+", {u"W", u"V"}, KWantedMember::Operator, ResolveModeOperand, u""},
         u"27 целочисленное V.operator +(V, V)"},
        // Operators are not inherited: two operands of a derived class find none.
        {source,
         {u"V", u"+", {u"W", u"W"}, KWantedMember::Operator, ResolveModeOperand, u""},
         u"(9, 5): Оператор '+' неприменим к типам 'W' и 'W'"},
        {source,
         {u"V", u"+", {u"int", u"double"}, KWantedMember::Operator, ResolveModeOperand, u""},
         u"27 вещественное целочисленное.operator +(целочисленное, вещественное)"},
        {source,
         {u"V", u"-", {u"string"}, KWantedMember::Operator, ResolveModeOperand, u""},
         u"(9, 5): Оператор '-' неприменим к типу 'строка'"},
        {source,
         {u"V", u"+", {u"V", u"int"}, KWantedMember::Operator, ResolveModeOperand, u""},
         u"(9, 5): Оператор '+' неприменим к типам 'V' и 'целочисленное'"},
    };
    Run(cases);
}

// An event invocation has the event's parameters as its only candidate.
TEST_F(MemberSelectionTest, EventInvocations) {
    const char *const source = "class List<T> { }\nnamespace Service { class EventHandler { } }\n"
                               "class K { public event Changed(object o, int n); }\n"
                               "class Program { }\n";
    // A string converts to the object parameter and the int matches, so the first call fits. In
    // the second, an int does not convert to object; with a single candidate the message names the
    // event instead of listing methods.
    const std::vector<Case> cases = {
        {source, {u"K", u"", {u"string", u"int"}, KWantedMember::EventInvocation, ResolveModeNone}, u"30 K.Changed"},
        {source,
         {u"K", u"", {u"int", u"int"}, KWantedMember::EventInvocation, ResolveModeNone},
         u"(9, 5): Несовместимые параметры вызова события типа 'K.Changed'"},
    };
    Run(cases);
}

}  // namespace
