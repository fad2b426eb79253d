// Routine declarations: where each kind is filed, the rules of the kinds, start-procedure candidates,
// parameters, the native-library clause, constructor initialisers and the ownership of the result
// type on errors.
#include <gtest/gtest.h>

#include "RoutineTestSupport.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "model/ScriptNamespace.h"
#include "parser/RoutineDeclaration.h"

namespace {
using R = KScriptObjRoutine;

// "name:type" for each parameter ("ref"/"out" in front), "this" by its name alone.
std::string ParametersText(const R &routine) {
    std::string text;
    // The list also holds the implicit entries, so a method "int F(int a)" gives "result:int,
    // this, a:int". Indexes passed to At() in the tests count these entries too.
    for (int i = 0; i < routine.Count(); ++i) {
        const KScriptLocalVars::KLocalVar &parameter = routine.At(i);
        if (!text.empty()) text += ", ";
        if (parameter.Modifier == KScriptLocalVars::ModifierRef) text += "ref ";
        if (parameter.Modifier == KScriptLocalVars::ModifierOut) text += "out ";
        text += Utf8Text(*parameter.Name);
        if (parameter.Modifier != KScriptLocalVars::ModifierThis) text += ":" + Utf8Text(parameter.Type->GetText());
    }
    return text;
}

// Short names for the kinds given to Declare. The fields of Header that follow the kind are the
// access, whether the text starts with a result type, the operator and the class to declare in;
// trailing ones may be left out.
constexpr int Plain = R::DeclarePlain, Static = R::DeclareStatic, Virtual = R::DeclareVirtual,
              Override = R::DeclareOverride, Constructor = R::DeclareConstructor, Destructor = R::DeclareDestructor,
              Operator = R::DeclareOperator, Cast = R::DeclareCast;

// One class receives a routine of each kind, and the three lists are then checked. Plain methods
// and constructors go to Routines, the virtual, override and destructor entries to the virtual
// table, and static methods, operators and casts to StaticRoutines. Within a list the order of
// declaration is kept, except for the destructor.
TEST_F(RoutineDeclarationTest, EachKindIsFiledWhereItBelongs) {
    ASSERT_EQ(Declare(u"F(int a, ref K b, out K c) { }", Header{Plain, 3}), "");
    ASSERT_EQ(Declare(u"V() { }", Header{Virtual}), "");
    ASSERT_EQ(Declare(u"W() { }", Header{Override, 2}), "");
    ASSERT_EQ(Declare(u"~K() { }", Destructor), "");
    ASSERT_EQ(Declare(u"S() { }", Static), "");
    ASSERT_EQ(Declare(u"K() { }", Constructor), "");
    ASSERT_EQ(Declare(u"int +(K a) { }", Header{Operator, 3, true, OpAdd}), "");
    // A cast has no name of its own: the text goes from the result type straight to the
    // parameters, and the routine's name is expected to be empty below.
    ASSERT_EQ(Declare(u"int(K a) { }", Header{Cast, 3, true}), "");

    ASSERT_EQ(k->Routines.Count(), 2);
    const KScriptClass::KRoutineEnvelop &f = k->Routines[0];
    EXPECT_EQ(Utf8Text(f.Routine->Name), "F");
    EXPECT_EQ(ParametersText(*f.Routine), "this, a:int, ref b:K, out c:K");
    EXPECT_EQ(f.Access, 3);
    EXPECT_EQ(f.Flags, KScriptClass::EnvelopAccessible);
    EXPECT_EQ(f.DeclaringClass(), k);
    EXPECT_EQ(f.PartOffset, 0);
    // The range starts at the parameter's name, not at its type: in "F(int a" the type is at
    // column 3 and the name at 7. Index 1 is a, as "this" takes index 0.
    EXPECT_EQ(f.Routine->At(1).Range.Begin.Column, 7);
    EXPECT_EQ(f.Routine->At(2).Owner, f.Routine);
    EXPECT_EQ(f.Routine->At(2).Ordinal, -1);
    EXPECT_EQ(Utf8Text(k->Routines[1].Routine->Name), "K");
    EXPECT_EQ(k->Routines[1].Access, KScriptClass::AccessPrivate);  // none written

    // The destructor takes slot 0 however late it comes and is not one of the class's own virtuals.
    const KScriptClass::KRtti::KVirtualRoutines &table = k->Rttis[0].VirtualRoutines;
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(Utf8Text(table[0].Routine->Name), "~K");
    EXPECT_EQ(Utf8Text(table[1].Routine->Name), "V");
    EXPECT_EQ(Utf8Text(table[2].Routine->Name), "W");
    EXPECT_EQ(table[1].Access, KScriptClass::AccessPrivate);  // virtual without an access word
    EXPECT_EQ(table[2].Access, 2);
    // Declaring an override leaves this link null, yet W still counts as an own entry of the class
    // beside V.
    EXPECT_EQ(table[2].OverridingRoutine, nullptr);
    EXPECT_EQ(table.OwnCount, 2);
    EXPECT_EQ(k->GetDestructor(), table[0].Routine);

    ASSERT_EQ(k->StaticRoutines.Count(), 3);
    EXPECT_EQ(Utf8Text(k->StaticRoutines[0].Routine->Name), "S");
    // Operators are static, so the result is followed directly by the written parameters, without
    // "this".
    EXPECT_EQ(ParametersText(*k->StaticRoutines[1].Routine), "result:int, a:K");
    EXPECT_EQ(Utf8Text(k->StaticRoutines[2].Routine->Name), "");
    // Bodies are read for every kind: each block numbered 1 in its routine.
    EXPECT_EQ(StatementText(f.Routine->Body), "{}");
    EXPECT_EQ(f.Routine->Body->BlockNumber, 1);

    // In Russian the out word is the return keyword: a parameter list and a body tell them apart.
    ASSERT_EQ(Declare(u"R(возврат K c) { возврат; }"), "");
    // The record in entry is that of the latest Declare call, here R.
    EXPECT_EQ(ParametersText(*entry->Routine), "this, out c:K");
    EXPECT_EQ(StatementText(entry->Routine->Body), "{return}");
}

// The implicit kinds are declared without any source text: the names come from the class, as K and
// ~K, and the destructor is left without a body.
TEST_F(RoutineDeclarationTest, ImplicitKindsReadNothing) {
    entry = DeclareRoutine(&engine, R::DeclareImplicitConstructor, k, 3);
    // The returned pointer is the list's own element, not a copy of it.
    EXPECT_EQ(entry, &k->Routines[0]);
    EXPECT_EQ(Utf8Text(entry->Routine->Name), "K");
    entry = DeclareRoutine(&engine, R::DeclareImplicitDestructor, k, 3);
    EXPECT_EQ(entry, &k->Rttis[0].VirtualRoutines[0]);
    EXPECT_EQ(Utf8Text(entry->Routine->Name), "~K");
    EXPECT_EQ(entry->Routine->Body, nullptr);
    EXPECT_EQ(messages.Count(), 0);
}

// A candidate must be static, have exactly one written parameter and match a start name including
// its case. Main(int n) qualifies although its list also has an entry for the result, so implicit
// entries do not count towards the one parameter.
TEST_F(RoutineDeclarationTest, StaticMethodsWithOneParameterAndAStartNameAreCandidates) {
    KListObjects<UString, int> names;
    names.Add(UString(u"Main"));
    names.Add(UString(u"Startup"));
    // The engine is given only a pointer, so the list has to live through all the Declare calls
    // below.
    engine.StartupNames = &names;
    struct Case {
        std::u16string text;
        Header header;
        bool candidate;
    } cases[] = {
        {u"Startup(string s) { }", Header{Static}, true},
        {u"Startup(string s, int t) { }", Header{Static}, false},
        {u"Startup(string s) { }", Header{Plain}, false},
        {u"Startup() { }", Header{Static}, false},
        {u"startup(string s) { }", Header{Static}, false},
        {u"int Main(int n) { }", Header{Static, 0, true}, true},  // the type is not looked at here
    };
    // Collects the routines in order of declaration, because the candidates must come out in that
    // same order; here these are the first and the last case.
    std::vector<R *> expected;
    for (const Case &c : cases) {
        ASSERT_EQ(Declare(c.text, c.header), "") << Utf8Text(UString(c.text.c_str()));
        if (c.candidate) expected.push_back(entry->Routine);
    }
    ASSERT_EQ(engine.StartupCandidates.Count(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(engine.StartupCandidates[int(i)], expected[i]);
}

// The middle fields feed Header in the same order. An empty outcome means that the declaration
// must be accepted; such rows mark the border of a rule next to the row that breaks it.
struct ErrorCase {
    const char *name;
    std::u16string text;
    int kind, access;
    bool result;
    int operatorId;
    std::string outcome;
};

// Joins the fixture with a case, so that every row runs on a freshly built class and engine and no
// earlier error or member can affect it.
class DeclarationErrors : public RoutineDeclarationTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DeclarationErrors, AreReportedWhereTheyStand) {
    const ErrorCase &c = GetParam();
    // The name is printed on failure because the generated tests are told apart only by their
    // index.
    EXPECT_EQ(Declare(c.text, Header{c.kind, c.access, c.result, c.operatorId}), c.outcome) << c.name;
}

// Rules on the whole routine are reported at its name: in "int G()" that is 1:5. A cast has no
// name, and its parameter count errors come out at 0:0. Rules on a parameter are reported at the
// offending token, such as the second a at 1:18 in "int F(int a, int a)". The name "result" is
// refused as a duplicate because the implicit result entry already has it. A virtual method cannot
// be private or come from a library, while an override from a library is accepted.
const ErrorCase ErrorCases[] = {
    {"private virtual", u"G(int* p) { }", Virtual, 1, false, OpNone,
     "E?Виртуальный метод 'K.G(int*)' не может иметь изоляцию 'private' at 1:1"},
    {"protected virtual", u"G(int* p) { }", Virtual, 2, false, OpNone, ""},
    {"virtual in a library", u"int G() library \"m\" method \"g\";", Virtual, 3, true, OpNone,
     "E?Виртуальный метод 'int K.G()' не может быть реализован в библиотеке в данной версии компилятора, "
     "запросите у разработчиков такую функциональность at 1:5"},
    {"override in a library", u"G() library \"m\" method \"g\";", Override, 3, false, OpNone, ""},
    {"constructor in a library", u"K(int a) library \"m\" method \"k\";", Constructor, 3, false, OpNone,
     "E?Конструктор 'K.K(int)' не может быть реализован в библиотеке at 1:1"},
    {"! with one parameter", u"K !(K a) { }", Operator, 3, true, OpNot, ""},
    {"! with two parameters", u"K !(K a, K b) { }", Operator, 3, true, OpNot,
     "E?У перегруженного оператора '!' должен быть один параметр at 1:3"},
    {"/ with one parameter", u"K /(K a) { }", Operator, 3, true, OpDivide,
     "E?У перегруженного оператора '/' должено быть два параметра at 1:3"},
    {"/ with two parameters", u"K /(K a, K b) { }", Operator, 3, true, OpDivide, ""},
    {"+ with two parameters", u"K +(K a, K b) { }", Operator, 3, true, OpAdd, ""},
    {"- without parameters", u"K -() { }", Operator, 3, true, OpSubtract,
     "E?У перегруженного оператора '-' должно быть один или два параметра at 1:3"},
    {"a cast with two parameters", u"int(K a, K b) { }", Cast, 3, true, OpNone,
     "E?У оператора приведения должен быть один параметр at 0:0"},
    {"a cast without parameters", u"int() { }", Cast, 3, true, OpNone,
     "E?У оператора приведения должен быть один параметр at 0:0"},
    {"ref on an operator's parameter", u"K +(K a, ref K b) { }", Operator, 3, true, OpAdd,
     "E?Недопустимый модификатор 'ref' параметра оператора at 1:10"},
    {"out on a cast's parameter", u"int(out K a) { }", Cast, 3, true, OpNone,
     "E?Недопустимый модификатор 'out' параметра оператора at 1:5"},
    {"a duplicate parameter", u"int F(int a, int a) { }", Plain, 0, true, OpNone,
     "MessageDuplicateParameter(a) at 1:18"},
    {"a parameter named like the result", u"int F(int result) { }", Plain, 0, true, OpNone,
     "MessageDuplicateParameter(result) at 1:11"},
    {"a parameter without name", u"F(int) { }", Plain, 0, false, OpNone, "MessageNameExpected at 1:6"},
    {"parameters without separator", u"F(int a int b) { }", Plain, 0, false, OpNone,
     "MessageExpected(',' or ')') at 1:9"},
    {"an unterminated library name", u"F() library \"m;\n }", Plain, 0, false, OpNone,
     "E?Незавершенное имя библиотеки at 1:14"},
    {"an unterminated method name", u"F() library \"m\" method \"f", Plain, 0, false, OpNone,
     "E?Незавершенное имя метода библиотеки at 1:25"},
    {"a library without quote", u"F() library m method \"f\";", Plain, 0, false, OpNone, "MessageExpected(\") at 1:13"},
    {"a library name with a directory", u"F() library \"lib/m\" method \"f\";", Plain, 0, false, OpNone,
     "MessageLibraryNameWithDirectory(lib/m) at 1:13"},
    {"a library without method", u"F() library \"m\" \"f\";", Plain, 0, false, OpNone,
     "MessageExpected(method) at 1:17"},
    {"a library method without semicolon", u"F() library \"m\" method \"f\" }", Plain, 0, false, OpNone,
     "MessageExpected(;) at 1:28"},
    {"a missing body", u"F() ;", Plain, 0, false, OpNone, "MessageExpected({) at 1:5"},
};
INSTANTIATE_TEST_SUITE_P(Parser, DeclarationErrors, ::testing::ValuesIn(ErrorCases));

// Structures and sealed classes refuse new virtual methods, each with its own message. The error
// is raised before the result type is handed over, in contrast to the duplicate parameter in the
// next test.
TEST_F(RoutineDeclarationTest, VirtualMethodsNeedAnExtensibleClass) {
    static const char16_t structName[] = u"S";
    auto *structure =
        new KScriptClass({{structName, 0, 1, 1}, {structName + 1, 0, 1, 2}}, engine.RootNamespace.get(), true, false);
    engine.RootNamespace->AddChild(structure);
    // The last field of Header replaces the fixture's class k as the place of the declaration.
    EXPECT_EQ(Declare(u"int G() { }", Header{Virtual, 3, true, OpNone, structure}),
              "E?Недопустимый модификатор 'virtual' для метода 'G' структуры 'S' at 1:5");
    EXPECT_NE(parse.ParsedType, nullptr);  // still the caller's: the engine releases it
    k->Flags |= KScriptClass::FlagSealed;
    EXPECT_EQ(Declare(u"G() { }", Header{Virtual, 3}),
              "E?Недопустимый модификатор 'virtual' для метода 'G' завершенного класса 'K' at 1:1");
    // Sealing stops only new virtual methods; an override is still accepted in the same class.
    EXPECT_EQ(Declare(u"G() { }", Header{Override, 3}), "");
}

// The routine is filed in its class before its parameters are read. A parameter error therefore
// leaves it there, with the result type already handed over, which is why ParsedType must be null
// afterwards: the type must not have two owners.
TEST_F(RoutineDeclarationTest, AnErrorAfterTheRoutineLeavesTheResultTypeWithTheClass) {
    EXPECT_EQ(Declare(u"int F(int a, int a) { }", Header{Plain, 0, true}), "MessageDuplicateParameter(a) at 1:18");
    EXPECT_EQ(parse.ParsedType, nullptr);
    EXPECT_EQ(Error(1), "E?Previous параметр name 'a' at 1:11");  // the note at the first one
    EXPECT_EQ(k->Routines.Count(), 1);
    // The duplicate is reported but still added, so both entries named a remain in the list.
    EXPECT_EQ(ParametersText(*k->Routines[0].Routine), "result:int, this, a:int, a:int");
}

// A second F with other parameters is fine even when one of the two is static, whereas a method
// named like a field is refused.
TEST_F(RoutineDeclarationTest, MethodsOverloadButOtherMembersAreDuplicates) {
    ASSERT_EQ(Declare(u"F() { }"), "");
    EXPECT_EQ(Declare(u"F(int a) { }", Static), "");
    static const char16_t fieldName[] = u"G";
    KScriptClass::KField field;
    field.Declaration->Position = {{fieldName, 0, 3, 5}, {fieldName + 1, 0, 3, 6}};
    field.Declaration->DeclaringClass = field.Declaration->NameOwner = k;
    field.Declaration->Name = new UString(u"G");
    field.Access = 1;
    k->Fields.Add(field);
    EXPECT_EQ(Declare(u"G() { }"), "E?Cannot declare method 'G', field is already declared  at 1:1");
    EXPECT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages[1].Lexeme.Begin.Line, 3);
}

// A library is stored once per distinct name, compared with its case: F and G share "m", while "M"
// gets a second item. Each declaration still adds a method item of its own, even where the method
// name "f" is repeated. The Russian and English words of the clause are accepted side by side.
TEST_F(RoutineDeclarationTest, LibraryMethodsShareTheirLibraryItem) {
    ASSERT_EQ(Declare(u"F() library \"m\" method \"f\";"), "");
    ASSERT_EQ(Declare(u"G() библиотека \"m\" метод \"g\";", Static), "");
    ASSERT_EQ(Declare(u"H() library \"M\" method \"f\";"), "");
    ASSERT_EQ(engine.Libraries.Count(), 2);
    EXPECT_EQ(engine.Libraries[0].RecordOffset, 0);
    EXPECT_EQ(engine.Libraries[1].RecordOffset, 24);
    EXPECT_EQ(Utf8Text(LexemeText(engine.Libraries[1].Name)), "M");
    ASSERT_EQ(engine.LibrariesMethods.Count(), 3);
    const int libraries[] = {0, 0, 1};
    // Here LibraryIndex is a position in Libraries, counted from zero: 0 for F and G, 1 for H.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.LibrariesMethods[i].LibraryIndex, libraries[i]);
    EXPECT_EQ(Utf8Text(LexemeText(engine.LibrariesMethods[1].Name)), "g");
    // H is at index 1 because G, being static, went to the other list.
    const R &h = *k->Routines[1].Routine;
    EXPECT_EQ(h.NativeMarker, R::NativeLibrary);
    // In a routine LibraryIndex is a position in LibrariesMethods, not in Libraries: H was the
    // third library method and has 2, although its library is item 1. G below has 1 for the same
    // reason.
    EXPECT_EQ(h.LibraryIndex, 2);
    EXPECT_EQ(h.Body, nullptr);
    EXPECT_EQ(k->StaticRoutines[0].Routine->LibraryIndex, 1);
    // The reader stands after the ";".
    EXPECT_EQ(code.Position.Pointer, code.TextEnd);
}

// Initialisers become the first statements of the body, in written order, ahead of its own
// statement x. They belong to the same block, which keeps the number 1.
TEST_F(RoutineDeclarationTest, ConstructorInitialisersOpenTheBody) {
    ASSERT_EQ(Declare(u"K(int a) : A(1), B.C(a) { x; }", Constructor), "");
    const R &constructor = *entry->Routine;
    EXPECT_EQ(StatementText(constructor.Body),
              "{A MethodArgsBegin(-1) Int 1 ArgsEnd; B OpMember C MethodArgsBegin(-1) a ArgsEnd; x}");
    EXPECT_EQ(constructor.Body->Begin.Column, 25);  // the body's "{"
    EXPECT_EQ(constructor.Body->BlockNumber, 1);
    // The cast relies on the first statement being the expression made from A(1).
    const auto &first = static_cast<const KScriptParsedExp &>(*constructor.Body->Statements[0]);
    EXPECT_EQ(first.InitialiserForm, KScriptParsedExp::InitialiserArguments);
    EXPECT_EQ(first.Target.Kind, KScriptParsedExp::KTarget::ParentClass);
    EXPECT_TRUE(first.ValueDiscarded);
    // Only a comma may continue the list of initialisers. The ";" at column 16 is refused at once,
    // although a body follows it.
    EXPECT_EQ(Declare(u"K(int a) : A(1); { }", Constructor), "MessageInvalidSymbol at 1:16");
}
}  // namespace
