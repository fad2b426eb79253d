// Programs that show, each by its result, its message or its objects listing, a behaviour of the
// back end that code-byte tests alone would let go unnoticed: the refusal of an assignment's result
// as an operand of "++"/"--" or of another assignment, a program's own "&&", a value taken out of
// an object that the assignment frees, the cast to object as a value, a null object behind an
// event's handler, the literal room before the native tables, the conditional operator whose
// branches are both null, the address of a field that holds its object in place, a destructor
// that leaves a reference to its object, and a damaged image whose release lacks its second half.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EndToEndCase.h"
#include "support/TovicProcess.h"
#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"

namespace {

// An assignment's value has its address on the stack: nothing may change it in place or assign to
// it again, through a variable, a property or an indexer.
const KEndToEndCase AssignmentResults[] = {
    {"PostfixIncrementOfAnAssignment",
     "class Program { public static int Startup(string a) {\n"
     "  int x = 1; int y = 5; (x = y)++; return (x * 10 + y); } }\n",
     255,
     {"[Error] a.tovic (2, 26): Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
      "Пока используйте операцию '=' отдельно."},
     {}, KRun::Program},
    {"PrefixIncrementOfAnAssignment",
     "class Program { public static int Startup(string a) {\n"
     "  int x = 1; int y = 5; ++(x = y); return (x * 10 + y); } }\n",
     255,
     {"[Error] a.tovic (2, 28): Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
      "Пока используйте операцию '=' отдельно."},
     {}, KRun::Program},
    {"PostfixDecrementOfAnAssignment",
     "class Program { public static int Startup(string a) {\n"
     "  int x = 1; int y = 5; (x = y)--; return (x * 10 + y); } }\n",
     255,
     {"[Error] a.tovic (2, 26): Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
      "Пока используйте операцию '=' отдельно."},
     {}, KRun::Program},
    {"AssignmentToAnIndexerAssignment",
     "class W { public int last;\n"
     "  public int operator[int i] { read { return (last); } write { last = i * 100 + value; } } }\n"
     "class Program { public static int Startup(string a) {\n"
     "  W w = W(); (w[0] = 1) = 2; return (w.last); } }\n",
     255,
     {"[Error] a.tovic (4, 16): Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
      "Пока используйте операцию '=' отдельно."},
     {}, KRun::Program},
    {"AssignmentToAPropertyAssignment",
     "class W { public int last; public int P { read { return (last); } write { last = value; } } }\n"
     "class Program { public static int Startup(string a) {\n"
     "  W w = W(); (w.P = 1) = 2; return (w.last); } }\n",
     255,
     {"[Error] a.tovic (3, 17): Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
      "Пока используйте операцию '=' отдельно."},
     {}, KRun::Program},
    // A reference cast to object is a value: nothing of another class is stored through it.
    {"AssignmentToACastToObject",
     "class Box { }\n"
     "class Program { public static int Startup(string a) {\n"
     "  Box b = Box(); (object) b = \"text\"; return (1); } }\n",
     255,
     {"[Error] a.tovic (3, 29): Недопустимое выражение слева от оператора '=', требуется переменная или поле"},
     {}, KRun::Program},
};
TOVIC_END_TO_END_SUITE(GuardedAssignmentResults, AssignmentResults);

const KEndToEndCase BackEndPrograms[] = {
    // A program's "&&" takes both operands whole, whatever the left one's first word holds.
    Returns("ProgramAndOfStructsWithAZeroLeftWord",
            "struct S { public int v;\n"
            "  public static S operator &&(S x, S y) { S r; r.v = x.v * 10 + y.v; return (r); } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  S s1; s1.v = 0; S s2; s2.v = 4; S r = s1 && s2; return (r.v * 10 + s1.v + 50); } }\n",
            90),
    // s = s.b.inner: the Holder only s.b keeps alive goes with s's old value; inner's value is
    // taken before its destructor changes it.
    Returns("ValueTakenBeforeTheDestructorOfItsHolderChangesIt",
            "struct S { public Holder b; public int n; }\n"
            "class Holder { public S inner; ~Holder() { inner.n = 7; Program.freed = Program.freed + 1; } }\n"
            "class Program {\n"
            "  public static int freed;\n"
            "  public static int Startup(string a) {\n"
            "    S s; s.b = Holder(); s.b.inner.n = 42; s = s.b.inner; return (s.n + freed * 100); } }\n",
            142),
    // A null object would make an instance handler look static: the binding raises instead.
    Returns("EventHandlerOfANullObject",
            "event Notify(int v);\n"
            "class H { public int n; public M(int v) { n = v; } }\n"
            "class Program {\n"
            "  static H Make() { return (null); }\n"
            "  public static int Startup(string a) {\n"
            "    Notify e; int r = 0;\n"
            "    try { e = Make().M; r = 1; } exception (ExceptionNoObject x) { r = 2; }\n"
            "    return (r); } }\n",
            2),
};
TOVIC_END_TO_END_SUITE(GuardedBackEndPrograms, BackEndPrograms);

// "?" with two null branches is a null: it stands wherever a plain null does, and a null compared
// with it is compared with null.
const KEndToEndCase NullConditionals[] = {
    Returns("NullConditionalAsAnArgument",
            "class Program { static int Take(object o) { if (o == null) return (1); return (2); }\n"
            "  public static int Startup(string a) { int k = 3; return (Take(k > 2 ? null : null)); } }\n",
            1),
    Returns("NullConditionalAssignedToAnObjectAndAString",
            "class Program { public static int Startup(string a) {\n"
            "  int k = 3; object o = Program(); string s = \"x\";\n"
            "  o = k > 2 ? null : null; s = k < 2 ? null : null;\n"
            "  int r = 0; if (o == null) r = r + 1; if (s == null) r = r + 10; return (r); } }\n",
            11),
    Returns("NullConditionalInitialisesALocal",
            "class Program { public static int Startup(string a) {\n"
            "  int k = 3; object o = k > 2 ? null : null; if (o == null) return (5); return (6); } }\n",
            5),
    Returns("NullConditionalReturned",
            "class Program { static object F(int k) { return (k > 2 ? null : null); }\n"
            "  public static int Startup(string a) { if (F(3) == null) return (5); return (6); } }\n",
            5),
    Returns("NullConditionalThroughSetters",
            "class H { public object last = Program(); public string text = \"x\";\n"
            "  public object P { read { return (last); } write { last = value; } }\n"
            "  public string operator[int i] { read { return (text); } write { text = value; } } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int k = 3; H h = H(); h.P = k > 2 ? null : null; h[1] = k > 2 ? null : null;\n"
            "  int r = 0; if (h.last == null) r = r + 1; if (h.text == null) r = r + 10; return (r); } }\n",
            11),
    Returns("NullConditionalToAFieldAndAPointer",
            "class H { public object f = Program(); public H(int k) { f = k > 2 ? null : null; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int k = 1; int* p = &k; p = k > 2 ? null : (k > 0 ? null : null);\n"
            "  H h = H(3); int r = 0; if (p == null) r = r + 1; if (h.f == null) r = r + 10; return (r); } }\n",
            11),
    Returns("ObjectComparedWithANullConditional",
            "class Program { public static int Startup(string a) {\n"
            "  int k = 1; object o = Program(); int r = 0;\n"
            "  if (o == (k > 2 ? null : null)) r = r + 1; if (o != (k > 2 ? null : null)) r = r + 10;\n"
            "  if ((k > 2 ? null : null) == o) r = r + 100; return (r); } }\n",
            10),
    // An exception of the condition leaves the variable as it was.
    Returns("NullConditionalWhoseConditionThrows",
            "class Boom : Exception { }\n"
            "class Program { static bool Fail() { throw (Boom()); }\n"
            "  public static int Startup(string a) { object o = Program(); int r = 0;\n"
            "    try { o = Fail() ? null : null; } exception (Boom b) { r = 2; }\n"
            "    if (o != null) r = r + 10; return (r); } }\n",
            12),
    {"NullConditionalToAnInt",
     "class Program { public static int Startup(string a) {\n"
     "  int k = 1; int i; i = k > 2 ? null : null; return (i); } }\n",
     255,
     {"[Error] a.tovic (2, 25): Значение 'null' присваивается только переменным ссылочного типа (экземплярам "
      "классов)"},
     {"[Ошибка] a.tovic (2, 25): Значение 'пусто' присваивается только переменным ссылочного типа (экземплярам "
      "классов)"},
     KRun::Program},
    // Its value dropped, it is a null dropped.
    {"NullConditionalAsAStatement",
     "class Program { public static int Startup(string a) {\n"
     "  int k = 1; k > 2 ? null : null; return (k); } }\n",
     255,
     {"[Error] a.tovic (2, 14): Expected assignment, increment, decrement, method call or constructor call"},
     {"[Ошибка] a.tovic (2, 14): Ожидается присвоение, инкремент, декремент, вызов метода или вызов конструктора "
      "объекта"},
     KRun::Program},
};
TOVIC_END_TO_END_SUITE(NullConditionalPrograms, NullConditionals);

// A field in constructor form holds its object, not a reference to one: "&" refuses it at the
// field's name, through an object, in its class and through this. The address of a reference
// field, and of a field of the held object, stay pointers that reads and writes go through.
const KEndToEndCase EmbeddedFieldAddresses[] = {
    {"AddressOfAnEmbeddedFieldThroughAnObject",
     "class Part { public int v = 7; }\n"
     "class Machine { public Part gear(); }\n"
     "class Program { public static int Startup(string a) {\n"
     "  Machine m = Machine(); Part* p = &m.gear; return ((*p).v); } }\n",
     255,
     {"[Error] a.tovic (4, 39): Оператор '&' применим только для переменных"},
     {},
     KRun::Program},
    {"AddressOfAnEmbeddedFieldInItsClass",
     "class Part { public int v = 7; }\n"
     "class Machine { public Part gear();\n"
     "  public int Through() { Part* p = &gear; return ((*p).v); } }\n"
     "class Program { public static int Startup(string a) { return (Machine().Through()); } }\n",
     255,
     {"[Error] a.tovic (3, 37): Оператор '&' применим только для переменных"},
     {},
     KRun::Program},
    {"AddressOfAnEmbeddedFieldThroughThis",
     "class Part { public int v = 7; }\n"
     "class Machine { public Part gear();\n"
     "  public int Through() { Part* p = &this.gear; return ((*p).v); } }\n"
     "class Program { public static int Startup(string a) { return (Machine().Through()); } }\n",
     255,
     {"[Error] a.tovic (3, 42): Оператор '&' применим только для переменных"},
     {},
     KRun::Program},
    Returns("AddressesOfAReferenceFieldAndOfAFieldOfAnEmbeddedObject",
            "class Part { public int v = 7; }\n"
            "class Machine { public Part gear(); public Part spare = Part(); }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Machine m = Machine(); Part* p = &m.spare; Part q = Part(); q.v = 30; *p = q;\n"
            "  int* w = &m.gear.v; *w = 40; return (m.spare.v + (*p).v + m.gear.v); } }\n",
            100),
};
TOVIC_END_TO_END_SUITE(GuardedEmbeddedFieldAddresses, EmbeddedFieldAddresses);

// A destructor that stores a reference to its object (this, or an embedded part, which counts on the
// whole object) ends the run: freeing the block would leave that reference to whatever is allocated
// there next. One that lets every such reference go again before it returns runs as any other.
KEndToEndCase KeptByItsDestructor(const char *name, const char *source, const char *className) {
    return {name,
            source,
            255,
            {std::string("[Runtime error] The destructor of class '") + className + "' left a reference to its object"},
            {std::string("[Ошибка исполнения] Деструктор класса '") + className + "' оставил ссылку на свой объект"},
            KRun::Program};
}

const KEndToEndCase DestructorsKeepingTheirObject[] = {
    // Without the check, the write through Keep lands in fresh, allocated in the freed block.
    KeptByItsDestructor("DestructorKeepsThis",
                        "class Owner { public int v = 5; ~Owner() { Program.Keep = this; } }\n"
                        "class Other { public int w = 7; }\n"
                        "class Program {\n"
                        "  public static Owner Keep;\n"
                        "  public static int Startup(string args) {\n"
                        "    Owner o = Owner(); o = null; Other fresh = Other(); Keep.v = 1234; return (fresh.w); } }\n",
                        "Owner"),
    KeptByItsDestructor("DestructorKeepsAnEmbeddedPart",
                        "class Gear { public int t; public Gear(int x) { t = x; } public Gear Me() { return (this); } }\n"
                        "class Machine { public int pad = 1; public Gear gear(3); ~Machine() { Registry.Last = gear.Me(); } }\n"
                        "class Registry { public static Gear Last; }\n"
                        "class Program { public static int Startup(string a) {\n"
                        "  Machine m = Machine(); m = null; Machine other = Machine(); Registry.Last.t = 99;\n"
                        "  return (other.gear.t); } }\n",
                        "Machine"),
    KeptByItsDestructor("EmbeddedPartsDestructorKeepsItself",
                        "class Gear { public int t; public Gear(int x) { t = x; } ~Gear() { Registry.Last = this; } }\n"
                        "class Machine { public int pad = 1; public Gear gear(3); }\n"
                        "class Registry { public static Gear Last; }\n"
                        "class Program { public static int Startup(string a) {\n"
                        "  Machine m = Machine(); m = null; Machine other = Machine(); Registry.Last.t = 99;\n"
                        "  return (other.gear.t); } }\n",
                        "Machine"),
    // this kept in a static field and a local, passed on and called, and every reference let go:
    // the object is destroyed once and its block is free for the next one.
    Returns("DestructorLetsItsReferencesToThisGo",
            "class Owner { public int v = 5; public static int Gone;\n"
            "  public int Twice() { return (v * 2); }\n"
            "  ~Owner() { Program.Keep = this; Owner self = this; int a = Program.Look(this); int b = Twice();\n"
            "    Program.Keep = null; Program.Seen = a + b + self.v; Gone = Gone + 1; } }\n"
            "class Program { public static Owner Keep; public static int Seen;\n"
            "  public static int Look(Owner o) { Owner held = o; return (held.v); }\n"
            "  public static int Startup(string args) {\n"
            "    Owner o = Owner(); o = null; Owner next = Owner(); next.v = 8;\n"
            "    return (Seen * 100 + Owner.Gone * 10 + (Keep == null ? 1 : 0)); } }\n",
            2011),
    // The local goes on the exception's way out of Fail.
    KeptByItsDestructor("DestructorKeepsThisWhileAnExceptionPasses",
                        "class Owner { public int v = 5; ~Owner() { Program.Keep = this; } }\n"
                        "class Program {\n"
                        "  public static Owner Keep;\n"
                        "  static int Fail() { Owner o = Owner(); throw (Exception()); }\n"
                        "  public static int Startup(string args) {\n"
                        "    int r = 0; try { r = Fail(); } exception { r = 2; } return (r); } }\n",
                        "Owner"),
};
TOVIC_END_TO_END_SUITE(DestructorsKeepingTheirObjectPrograms, DestructorsKeepingTheirObject);

// The message names the class of the whole object, as its release found it, though the destructors
// of its parents have given it their own class links before its block would be freed. Der's
// destructor keeps this and Base's runs after it; each row releases the object another way.
#define TOVIC_DER_KEEPS_THIS                                                                                           \
    "class Base { public int v = 1; ~Base() { Program.n = Program.n + 10; } }\n"                                       \
    "class Der : Base { public int w = 2; ~Der() { Program.keep = this; } }\n"                                         \
    "class Holder { public Base item; }\n"
#define TOVIC_DER_PROGRAM "class Program { public static int n; public static Base keep;\n"

const KEndToEndCase DestructorsKeepingTheWholeObject[] = {
    KeptByItsDestructor("DerivedDestructorKeepsThisBeforeTheBaseDestructorRuns",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  public static int Startup(string args) { Der d = Der(); d = null; return (n); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisAsALocalGoesAtTheEnd",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  static int Scope() { Base b = Der(); return (b.v); }\n"
                        "  public static int Startup(string args) { return (Scope()); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisOfATemporary",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  public static int Startup(string args) { return (Der().w); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisOfATemporaryArgument",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  static int Look(Base b) { return (b.v); }\n"
                        "  public static int Startup(string args) { return (Look(Der())); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisAsTheFieldOfAnObjectGoes",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  public static int Startup(string args) {\n"
                        "    Holder h = Holder(); h.item = Der(); h = null; return (n); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisAsAnAssignmentReplacesIt",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  public static int Startup(string args) { Base b = Der(); b = Base(); return (n); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisAsAVariableIsAssignedAnother",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  public static int Startup(string args) {\n"
                        "    Base b = Der(); Base c = Base(); b = c; return (n); } }\n",
                        "Der"),
    KeptByItsDestructor("DerivedDestructorKeepsThisWhileAnExceptionPasses",
                        TOVIC_DER_KEEPS_THIS TOVIC_DER_PROGRAM
                        "  static int Fail() { Der d = Der(); throw (Exception()); }\n"
                        "  public static int Startup(string args) {\n"
                        "    int r = 0; try { r = Fail(); } exception { r = 2; } return (r); } }\n",
                        "Der"),
    // Between the keep and the block's release, the object's own field destroys an object of
    // another class derived from Base: that release names nothing of the whole object's.
    KeptByItsDestructor("DerivedDestructorKeepsThisBeforeItsFieldIsDestroyed",
                        "class Base { public int v = 1; ~Base() { Program.n = Program.n + 10; } }\n"
                        "class Part : Base { public int p = 3; }\n"
                        "class Keeper : Base { public Part part = Part(); ~Keeper() { Program.keep = this; } }\n"
                        "class Program { public static int n; public static Base keep;\n"
                        "  public static int Startup(string args) { Keeper k = Keeper(); k = null; return (n); } }\n",
                        "Keeper"),
    // Only the root's destructor has code: the class's own destructor gives the object the root's
    // class link before it calls it.
    KeptByItsDestructor("RootDestructorKeepsAnObjectOfAClassTwoLevelsDown",
                        "class Root { public int v = 1; ~Root() { Program.keep = this; } }\n"
                        "class Middle : Root { public int w = 2; }\n"
                        "class Leaf : Middle { public string s = \"x\"; }\n"
                        "class Program { public static Root keep;\n"
                        "  public static int Startup(string args) { Leaf l = Leaf(); l = null; return (3); } }\n",
                        "Leaf"),
    KeptByItsDestructor(
        "RussianDerivedDestructorKeepsThisBeforeTheBaseDestructorRuns",
        "класс Основа { открытые целочисленное v = 1; ~Основа() { Программа.н = Программа.н + 10; } }\n"
        "класс Производный : Основа { открытые целочисленное w = 2; "
        "~Производный() { Программа.Хранимый = контекст; } }\n"
        "класс Программа { открытые статические целочисленное н; открытые статические Основа Хранимый;\n"
        "  открытые статические целочисленное СтартПрограммы(строка а) {\n"
        "    Производный п = Производный(); п = пусто; возврат (н); } }\n",
        "Производный"),
};
TOVIC_END_TO_END_SUITE(DestructorsKeepingTheWholeObjectPrograms, DestructorsKeepingTheWholeObject);
#undef TOVIC_DER_KEEPS_THIS
#undef TOVIC_DER_PROGRAM

// A generic object thrown and never caught: the start stub releases it (SL_SafeRefRemove_1 at code
// offset kStubRelease, its second half after it) before the run ends.
const char *const kThrownGenericBox =
    "class Box<T> { public T v; }\n"
    "class Program { public static int Startup(string args) { Box<int> b = Box<int>(); b.v = 4; throw (b); } }\n";
constexpr size_t kStubRelease = 19;

// A compile with -WriteDisasm and the lines of its objects listing. The program may name the
// machine's test library; the comparison of outputs runs it with the library beside it.
struct KObjectsListingCase {
    const char *Name;
    const char *Source;
    std::vector<std::string> Lines;
};

void PrintTo(const KObjectsListingCase &c, std::ostream *out) { *out << c.Name; }

// The listing's text (UTF-16LE, CR LF line ends) as lines of ASCII; a unit beyond ASCII stays '?'.
std::vector<std::string> ListingLines(const std::string &bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (unit == '\r') continue;
        if (unit == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Pass 2 places literals in class order, parents first, while the reader reserved them in source
// order with other padding: the derived class's "a" was read first, its base's "" is placed
// first. The literal room still ends before the library's table, with the padding between them.
const KObjectsListingCase ObjectsListings[] = {
    {"LiteralsPlacedInAnotherOrderBeforeALibraryTable",
     "class D : B { public int F() { string s = \"a\"; return (1); } }\n"
     "class B { public int G() { string t = \"\"; return (2); } }\n"
     "class Program {\n"
     "  static int Seven() library \"tovictestlib\" method \"Seven\";\n"
     "  public static int Startup(string args) { return (D().F() + D().G()); } }\n",
     {"// Assembly part 3", ":0  -160  ExceptionForBreak", ":12  -148  ExceptionForContinue",
      ":24  -136  ExceptionReturn", ":36 (+4)-120  \"\"", ":56 (+4)-100  \"a\"",
      ":78 -82  Library  Name=\"tovictestlib\"", ":124 -36  LibraryMethod  LibraryOffset=-46  Name=\"Seven\""}},
};

class GuardedObjectsListings : public testing::TestWithParam<KObjectsListingCase> {};

TEST_P(GuardedObjectsListings, ListsTheAreaExactly) {
    const KObjectsListingCase &c = GetParam();
    if (WroteProgramForComparison(c.Name, c.Source, true)) GTEST_SKIP() << "program written for comparison";
    KTempDirectory directory;
    directory.Write("a.tovic", c.Source);
    const KProcessResult result =
        RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "-WriteDisasm", "a.tovic"});
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(ListingLines(directory.Read("a.objs.disasm")), c.Lines);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, GuardedObjectsListings, testing::ValuesIn(ObjectsListings),
                         [](const testing::TestParamInfo<KObjectsListingCase> &info) { return info.param.Name; });

// A damaged image whose release in the start stub is followed by another instruction than its
// second half: the destructor, quiet, returns to that instruction in both loops (the translated
// form, run by default, and the plain loop, which a trace takes), so both runs end alike.
TEST(GuardedDamagedImages, AReleaseWithoutItsSecondHalfRunsAlikeInBothLoops) {
    if (WroteProgramForComparison("DamagedSecondHalf", kThrownGenericBox, false))
        GTEST_SKIP() << "program written for comparison";
    struct KDamage {
        KVMOp Replacement;
        const char *Output;  // empty: the loops need only agree
        int ExitCode;
    };
    const KDamage damages[] = {
        {KVMOp::NormalExit, "[Unhandled exception] Box\n[OK] Return code = 0\n", 0},
        {KVMOp::BPOffDrf_SetDP, "", 255},
    };
    KTempDirectory directory;
    directory.Write("a.tovic", kThrownGenericBox);
    ASSERT_EQ(RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "a.tovic"}).ExitCode, 0);
    const std::string image = directory.Read("a.vm");
    const KImageFooter footer =
        KImageFooter::Read(reinterpret_cast<const uint8_t *>(image.data()), static_cast<uint32_t>(image.size()));
    const size_t release = footer[kFooterCodeOffset] + kStubRelease;
    ASSERT_EQ(static_cast<uint8_t>(image[release]), VMOpByte(KVMOp::SL_SafeRefRemove_1));
    ASSERT_EQ(static_cast<uint8_t>(image[release + 1]), VMOpByte(KVMOp::DestructorTail_2));
    for (const KDamage &damage : damages) {
        SCOPED_TRACE(VMOpInfo(damage.Replacement).Name);
        std::string damaged = image;
        damaged[release + 1] = static_cast<char>(VMOpByte(damage.Replacement));
        directory.Write("d.vm", damaged);
        const KProcessResult translated = RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "d.vm"});
        const KProcessResult plain =
            RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "-TraceLog", "d.vm"});
        EXPECT_EQ(translated.Out, plain.Out);
        EXPECT_EQ(translated.ExitCode, plain.ExitCode);
        EXPECT_EQ(translated.ExitCode, damage.ExitCode);
        if (*damage.Output != 0) EXPECT_EQ(translated.Out, damage.Output);
    }
}

}  // namespace
