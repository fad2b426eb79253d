// Programs that compile and run: the start procedure's result is the exit code and "[OK] Return
// code = N" the console's line; a program whose exception nobody handles prints the exception's
// message and exits 255. Each group holds the cases of one part of the code generator.
#include <vector>

#include "EmbeddedObjectLifetimes.h"
#include "EndToEndCase.h"

namespace {

// Struct fields, block locals released in each round of a loop, embedded objects' destructors.
const KEndToEndCase StructFields[] = {
    Returns("LocalReleasedInEveryRound",
            "class Box { public static int Count; ~Box() { Count = Count + 1; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int i; for (i = 0; i < 2; i = i + 1) { Box b = Box(); } return (Box.Count); } }\n",
            2),
    Returns("LocalIsNullWhenItsBlockStartsAgain",
            "class Box { public static int Count; ~Box() { Count = Count + 1; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int r = 0; int i;\n"
            "  for (i = 0; i < 2; i = i + 1) { Box b; if (i == 1) { if (b == null) r = 1; } b = Box(); }\n"
            "  return (r); } }\n",
            1),
    Returns("EmbeddedObjectOfAClassDeclaredLater",
            "class Log { public static int n; }\n"
            "class Holder { public Counter c(5); }\n"
            "class Counter { Noisy k; public Counter(int v) { k = Noisy(); } }\n"
            "class Noisy { ~Noisy() { Log.n = Log.n + 1; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Holder h = Holder(); h = null; return (Log.n); } }\n",
            1),
};
// Each result above comes from a value that only the release path can set. In the first row
// Startup reads Box.Count after the loop, so the 2 needs both releases done at the block's end. In
// the second, round i == 1 must find b null before it assigns it: a slot still holding the first
// round's Box would leave r at 0. In the third, Counter has no destructor of its own. Setting h to
// null has to reach the embedded c, then c's field k, whose ~Noisy adds the 1. Holder is declared
// before Counter, so that chain is built from a class met later in the source.
TOVIC_END_TO_END_SUITE(StructFieldPrograms, StructFields);

// Native library calls: a ref parameter reaches the host as a pointer, a struct of six bytes by value,
// a library cast converts the left operand of a comparison with a library call on the right.
const KEndToEndCase LibraryCases[] = {
    {"RefParameterOfALibraryMethod",
     "class Program {\n"
     "  static int* Advance(ref int p) library \"tovictestlib\" method \"Advance\";\n"
     "  public static int Startup(string a) { int x = 0; Advance(ref x); return (x); } }\n",
     99, {"[OK] Return code = 99"}, {}, KRun::Program, true},
    {"StructOfSixBytesToALibraryMethod",
     "struct Six { public int x; public byte y; }\n"
     "class Program {\n"
     "  static int Odd(Six s, int k) library \"tovictestlib\" method \"OddStruct\";\n"
     "  public static int Startup(string a) { Six s; s.x = 0; s.y = (byte) 5; return (Odd(s, 4)); } }\n",
     54, {"[OK] Return code = 54"}, {}, KRun::Program, true},
    {"LibraryCastInFrontOfALibraryCall",
     "struct K { public int v; public static double operator(K a) library \"tovictestlib\" method \"Half\"; }\n"
     "class Program {\n"
     "  static double Half(int a) library \"tovictestlib\" method \"Half\";\n"
     "  public static int Startup(string a) {\n"
     "    K k; k.v = 8; int r = 0; if (k < Half(9)) r = 1; if (k < Half(7)) r = r + 10; return (r); } }\n",
     1, {"[OK] Return code = 1"}, {}, KRun::Program, true},
    // The library's C++ runtime is its own, not tovic's: its exceptions still reach the machine by type.
    {"StdExceptionOfALibraryMethod",
     "class Program {\n"
     "  static int Fail() library \"tovictestlib\" method \"ThrowStd\";\n"
     "  public static int Startup(string a) { Fail(); return (1); } }\n",
     255, {"[Unhandled exception] 'runtime \xd0\x96 failure'"},
     {"[Необработанное исключение] 'runtime \xd0\x96 failure'"}, KRun::Program, true},
    {"LibraryThrowOfALibraryMethod",
     "class Program {\n"
     "  static int Fail() library \"tovictestlib\" method \"ThrowBad\";\n"
     "  public static int Startup(string a) { Fail(); return (1); } }\n",
     255, {"[Unhandled exception] 'bad'"}, {"[Необработанное исключение] 'bad'"}, KRun::Program, true},
    // At the bottom of deep recursion a library call still reaches the host and its failure the top.
    {"LibraryCallsAtTheBottomOfDeepRecursion",
     "class Program {\n"
     "  static int* Advance(ref int p) library \"tovictestlib\" method \"Advance\";\n"
     "  static int Fail() library \"tovictestlib\" method \"ThrowBad\";\n"
     "  static int Dive(int n) { if (n == 0) { int x = 0; Advance(ref x); return (x); } return (Dive(n - 1)); }\n"
     "  static int DiveToFail(int n) { if (n == 0) return (Fail()); return (DiveToFail(n - 1)); }\n"
     "  public static int Startup(string a) {\n"
     "    int r = Dive(50000); try { DiveToFail(50000); } exception { r = r + 1; } return (r); } }\n",
     100, {"[OK] Return code = 100"}, {}, KRun::Program, true},
};
// These rows bind their routines to tovictestlib and end with a true that no other table here
// passes; a new row that calls the library needs it as well. K's conversion and Half share one
// library entry, reached once with a struct of a single int and once with an int. Its 1 means the
// converted k lies below Half(9) but not below Half(7), as passing both tests would give 11. In
// the deep case Dive brings back the 99 that Advance wrote at the bottom, and the caught failure
// makes it 100. The space after \x96 matters: a hex digit there would join the escape.
TOVIC_END_TO_END_SUITE(LibraryPrograms, LibraryCases);

// Operands: read-back after an assignment through a property, embedded objects passed by value.
const KEndToEndCase OperandPrograms[] = {
    Returns("PropertyAssignmentReadBack",
            "class O { public int v; public int P { read { return (v); } write { v = value; } } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  O obj = O(); int y; y = obj.P = 5; return (y); } }\n",
            5),
    Returns("StructPropertyAssignmentReadBack",
            "struct Box { public int v; public Box(int x) { v = x; }\n"
            "  public int V { read { return (v); } write { v = value; } } }\n"
            "class Program {\n"
            "  static Box Make() { Box b = Box(1); return (b); }\n"
            "  public static int Startup(string a) {\n"
            "    Make().V = 5; Box b = Box(2); int y = 0; y = b.V = 7; return (y); } }\n",
            7),
    Returns("EmbeddedObjectPassedByValue",
            "class Counter { public static int Gone; public int n; public Counter(int v) { n = v; }\n"
            "  ~Counter() { Gone = Gone + 1; } }\n"
            "class Holder { public Counter c(5); }\n"
            "class Program {\n"
            "  static Counter Same(Counter c) { return (c); }\n"
            "  public static int Startup(string a) {\n"
            "    Holder h = Holder(); Counter x = Same(h.c); int n = x.n + h.c.n; x = null; h = null;\n"
            "    return (n * 10 + Counter.Gone); } }\n",
            101),
};
// P and V hand back exactly what was stored, so the 5 and the 7 check that the chained assignment
// yields the assigned value; b starts at 2, which an unwritten box would show. In the last row
// Same returns the counter embedded in h, so n is 5 + 5 = 10 and must be summed before x and h are
// cleared. Clearing x leaves the holder alive through h, and clearing h runs ~Counter once: 10 *
// 10 + 1 = 101. A lost destruction would give 100 and a doubled one 102.
TOVIC_END_TO_END_SUITE(OperandCodePrograms, OperandPrograms);

// The expression walk: this, throw of a call's value, static struct fields, constructions and calls
// on temporaries whose arguments or calls throw.
const KEndToEndCase WalkPrograms[] = {
    Returns("ThisFieldBesideAParameterOfItsName",
            "class Pt { int x; public Pt(int x) { this.x = x; } public int X() { return (x); } }\n"
            "class Program { public static int Startup(string a) { Pt p = Pt(7); return (p.X()); } }\n",
            7),
    Returns("ThisInsideTryAndException",
            "class K { int v; public int Get() { int r = 0; try { v = 9; r = this.v; } exception { } return (r); } }\n"
            "class Program { public static int Startup(string a) { K k = K(); return (k.Get()); } }\n",
            9),
    Returns("ThrowOfACallThatThrows",
            "class Boom : Exception { }\n"
            "class Program {\n"
            "  static Boom Make() { throw (Boom()); }\n"
            "  public static int Startup(string a) {\n"
            "    int r = 0; try { throw (Make()); } exception (Boom b) { r = 1; } return (r); } }\n",
            1),
    Returns("StaticStructField",
            "struct P { public int x; public int y; }\n"
            "class G { public static P Origin; }\n"
            "class Program { public static int Startup(string a) { G.Origin.y = 5; return (G.Origin.y); } }\n",
            5),
    Returns("ConstructionWithAThrowingArgument",
            "class Boom : Exception { }\n"
            "class Foo { public int v; public Foo(int x) { v = x; } }\n"
            "class Program {\n"
            "  static int Compute() { throw (Boom()); }\n"
            "  public static int Startup(string a) {\n"
            "    int r = 0; try { Foo f = Foo(Compute()); r = f.v; } exception (Boom b) { r = 3; } return (r); } }\n",
            3),
    Returns("MethodOfAStructValueThatThrows",
            "class Boom : Exception { }\n"
            "struct S { public string t; public bool fail; public int Get() { if (fail) throw (Boom()); return (2); } }\n"
            "class Program {\n"
            "  static bool makeFails;\n"
            "  static S MakeS() { if (makeFails) throw (Boom()); S s; s.t = \"held\"; s.fail = true; return (s); }\n"
            "  static int Once() {\n"
            "    int g = 42; int r = 0; try { r = MakeS().Get(); } exception (Boom b) { r = 2; } return (g * 10 + r); }\n"
            "  public static int Startup(string a) {\n"
            "    int first = Once(); makeFails = true; int second = Once();\n"
            "    if (first == 422) { if (second == 422) return (1); } return (0); } }\n",
            1),
    Returns("CallOnAClassTemporaryThatThrows",
            "class Boom : Exception { }\n"
            "class N { public N next() { throw (Boom()); } public int value() { return (5); } }\n"
            "class Program {\n"
            "  static N make() { return (N()); }\n"
            "  public static int Startup(string a) {\n"
            "    int g = 42; int r = 0; try { r = make().next().value(); } exception (Boom b) { r = 2; }\n"
            "    return (g * 10 - 400 + r); } }\n",
            22),
};
// The local g = 42 sits beside the temporaries that are dropped when a call throws, and it is part
// of the result so that a damaged slot shows. Once gives 42 * 10 + 2 = 422 both times: first MakeS
// returns a struct holding a string and Get throws on it, then makeFails is set and MakeS throws
// before there is a struct value at all. In the last row next throws, so value is not called: 420
// - 400 + 2 = 22, where a completed call would end in 5. In the first row, a parameter assigned to
// itself would leave the field 0 instead of 7.
TOVIC_END_TO_END_SUITE(ExpressionWalkPrograms, WalkPrograms);

// Member selection and conversions: an operator of a second base part.
const KEndToEndCase SelectionPrograms[] = {
    Returns("OperatorOfASecondBasePart",
            "class A { public int a; }\n"
            "class B { public int b; public static bool operator <(B x, B y) { return (x.b < y.b); } }\n"
            "class D : A, B { }\n"
            "class Program { public static int Startup(string s) {\n"
            "  D d = D(); d.a = 9; d.b = 1; B b2 = B(); b2.b = 7; if (d < b2) return (1); return (0); } }\n",
            1),
};
// The field values are picked so that a wrong reference changes the answer. The operator takes two
// B references, and d has to be moved to its B part first, where b is 1; 1 < 7 gives 1. If d were
// passed on as it stands, x.b would be read where A's a lies, and 9 < 7 would give 0. Keep d.a and
// d.b on opposite sides of b2.b when changing the numbers, or both readings return the same value
// and the row no longer tells them apart.
TOVIC_END_TO_END_SUITE(MemberSelectionPrograms, SelectionPrograms);

// Operators: precedence, lazy logic, properties as operands, program operators on structs.
const KEndToEndCase OperatorCases[] = {
    Returns("LeftAssociativeArithmetic",
            "class Program { public static int Startup(string a) { return (7 - 2 - 1 + 7 * 2); } }\n", 18),
    Returns("Parentheses", "class Program { public static int Startup(string a) { return ((2 + 3) * 4); } }\n",
            20),
    Returns("UnaryMinusBindsFirst",
            "class Program { public static int Startup(string a) { int x = 3; int y = 4; return (-x * y + 20); } }\n",
            8),
    Returns("ChainedAssignment",
            "class Program { public static int Startup(string a) {\n"
            "  int x; int y; int z = 4; x = y = z; return (x * 10 + y); } }\n",
            44),
    Returns("StaticPropertyAsOperand",
            "class Cls { private static int n; public static int Total { read { return (n + 40); } } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int t = 2 + Cls.Total; int u; u = Cls.Total; return (t + u); } }\n",
            82),
    Returns("LazyAndOr",
            "class Program {\n"
            "  static int calls;\n"
            "  static bool Side() { calls = calls + 1; return (true); }\n"
            "  public static int Startup(string a) {\n"
            "    bool f = false && Side(); bool t = true || Side(); int r = calls * 100;\n"
            "    if (!f) r = r + 10; if (t) r = r + 1; return (r); } }\n",
            11),
    Returns("ProgramAndOfStructs",
            "struct S { public int v;\n"
            "  public static S operator &&(S x, S y) { S r; r.v = x.v * 10 + y.v; return (r); } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  S s1; s1.v = 3; S s2; s2.v = 4; S r = s1 && s2; return (r.v + s1.v + s2.v); } }\n",
            41),
    Returns("EqualityOperatorWithNull",
            "struct S { public int v;\n"
            "  public static bool operator ==(S x, object o) { Program.seen = x.v; return (o == null); } }\n"
            "class Program {\n"
            "  public static int seen;\n"
            "  public static int Startup(string a) {\n"
            "    S s; s.v = 6; if (s == null) return (seen); return (0); } }\n",
            6),
    {"InstanceMethodToAnEventInAStaticRoutine",
     "event Notify(int v);\nclass Program {\n  public M(int v) { }\n"
     "  public static int Startup(string a) { Notify e; e = M; return (0); } }\n",
     255,
     {"[Error] a.tovic (4, 55): Для обращения к члену класса методу 'Program.M(целочисленное)' необходим объект"},
     {}, KRun::Program},
    {"InstanceMethodToAnEventInAChain",
     "event Notify(int v);\nclass Program {\n  public M(int v) { }\n"
     "  public static int Startup(string a) { Notify e; Notify f; f = e = M; return (0); } }\n",
     255,
     {"[Error] a.tovic (4, 69): Для обращения к члену класса методу 'Program.M(целочисленное)' необходим объект"},
     {}, KRun::Program},
};
// The numbers separate the right reading from the near ones. 7 - 2 - 1 + 14 is 18 when grouped
// from the left and 20 when the subtractions group from the right. In LazyAndOr a call of Side
// would add 100 to the 11. The struct && gives 3 * 10 + 4 = 34, and adding s1.v and s2.v, still 3
// and 4, gives 41; swapped operands would give 50. In EqualityOperatorWithNull the 6 is written by
// the operator itself, so a comparison that bypasses it returns 0. The two event rows expect a
// compile error whose column points at M, 55 alone and 69 in the chain.
TOVIC_END_TO_END_SUITE(OperatorPrograms, OperatorCases);

// A name in brackets: a group when it names no type, so that a "+", "-", "*" or "&" after it is the
// binary operator; a cast when it names a class or an enum. A group holding more than a name path,
// one that ends with a bracketed name too, is never a cast. In both keyword languages.
const KEndToEndCase BracketedNameCases[] = {
    Returns("BracketedNamesBeforeAnOperatorAreGroups",
            "class Program { public int count = 4;\n"
            "  public static int Startup(string a) {\n"
            "    int x = 3; int count = 4; Program p = Program();\n"
            "    int r = 2 * (x) + 1; int s = (x) - 1; int t = (count) * 2; int u = (p.count) - 1;\n"
            "    return (r * 1000 + s * 100 + t * 10 + u); } }\n",
            7283),
    Returns("BracketedNameBeforeAnAmpersandIsAGroup",
            "struct Bits { public int v;\n"
            "  public static Bits operator &(Bits x, Bits y) { Bits r; r.v = x.v * 10 + y.v; return (r); } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Bits x; x.v = 6; Bits y; y.v = 3; Bits z = (x) & y; return (z.v); } }\n",
            63),
    Returns("NamesInBracketsOfTheirOwnBeforeAnOperatorAreGroups",
            "class Program { public int count = 4;\n"
            "  public static int Startup(string a) {\n"
            "    int x = 3; Program p = Program();\n"
            "    int r = ((x)) - 1; int s = 2 * (((x))) + 1; int t = ((p.count)) * 2;\n"
            "    return (r * 100 + s * 10 + t); } }\n",
            278),
    Returns("GroupsEndingInABracketedNameBeforeAnOperator",
            "class Program { public static int Startup(string args) {\n"
            "  int a = 3; int b = 2;\n"
            "  int r1 = (1 + (a)) - 1;\n"
            "  int r2 = (5 - ((a))) * 2;\n"
            "  int r3 = (a + (b)) * 2;\n"
            "  int r4 = (int)(1 + (a)) * 5 - 1;\n"
            "  return (r1 * 1000000 + r2 * 10000 + r3 * 100 + r4); } }\n",
            3041019),
    Returns("NestedGroupsOfBracketedNamesBeforeAnOperator",
            "class Program { public static int Startup(string args) {\n"
            "  int a = 3; int b = 2;\n"
            "  int n1 = ((a) + (b)) * ((a) + (b));\n"
            "  int n2 = (((a) - (b))) * -1;\n"
            "  int n3 = (2 * (a)) - (b) + 1;\n"
            "  return (n1 * 100 + n2 * 10 + n3); } }\n",
            2495),
    Returns("CastsBesideGroupsEndingInABracketedName",
            "enum Color { Red, Green, Blue }\n"
            "class Box { public int v;\n"
            "  public static Box explicit operator(int x) { Box b = Box(); b.v = x * 10; return (b); } }\n"
            "class Program { public static int Startup(string args) {\n"
            "  int a = 3;\n"
            "  int i = (int) (Color) 2 - (a); Box b = (Box) -4; int j = ((int) (Color) 1 + (a)) * 2;\n"
            "  return (j * 1000 - i * 100 - b.v); } }\n",
            8140),
    Returns("BracketedTypesBeforeAPrefixOperatorAreCasts",
            "enum Color { Red, Green, Blue }\n"
            "class Box { public int v;\n"
            "  public static Box explicit operator(int x) { Box b = Box(); b.v = x * 10; return (b); } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Color c = (Color) 2; int i = (int) -1.5; Box b = (Box) -4;\n"
            "  return ((int) c * 1000 + i * 100 + b.v); } }\n",
            1860),
    Returns("RussianBracketedNamesBeforeAnOperatorAreGroups",
            "класс Программа { открытые целочисленное счет = 4;\n"
            "  открытые статические целочисленное СтартПрограммы(строка а) {\n"
            "    целочисленное х = 3; целочисленное счет = 4; Программа п = Программа();\n"
            "    целочисленное р = 2 * (х) + 1; целочисленное с = (х) - 1; целочисленное т = (счет) * 2;\n"
            "    целочисленное у = (п.счет) - 1;\n"
            "    возврат (р * 1000 + с * 100 + т * 10 + у); } }\n",
            7283),
    Returns("RussianBracketedNameBeforeAnAmpersandIsAGroup",
            "структура Биты { открытые целочисленное v;\n"
            "  открытые статические Биты оператор &(Биты x, Биты y) { Биты р; р.v = x.v * 10 + y.v; возврат (р); } }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка а) {\n"
            "  Биты x; x.v = 6; Биты y; y.v = 3; Биты z = (x) & y; возврат (z.v); } }\n",
            63),
    Returns("RussianNamesInBracketsOfTheirOwnBeforeAnOperatorAreGroups",
            "класс Программа { открытые целочисленное счет = 4;\n"
            "  открытые статические целочисленное СтартПрограммы(строка а) {\n"
            "    целочисленное х = 3; Программа п = Программа();\n"
            "    целочисленное р = ((х)) - 1; целочисленное с = 2 * (((х))) + 1; целочисленное т = ((п.счет)) * 2;\n"
            "    возврат (р * 100 + с * 10 + т); } }\n",
            278),
    Returns("RussianGroupsEndingInABracketedNameBeforeAnOperator",
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка арг) {\n"
            "  целочисленное а = 3; целочисленное б = 2;\n"
            "  целочисленное р1 = (1 + (а)) - 1;\n"
            "  целочисленное р2 = (5 - ((а))) * 2;\n"
            "  целочисленное р3 = (а + (б)) * 2;\n"
            "  целочисленное р4 = (целочисленное)(1 + (а)) * 5 - 1;\n"
            "  возврат (р1 * 1000000 + р2 * 10000 + р3 * 100 + р4); } }\n",
            3041019),
    Returns("RussianNestedGroupsOfBracketedNamesBeforeAnOperator",
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка арг) {\n"
            "  целочисленное а = 3; целочисленное б = 2;\n"
            "  целочисленное н1 = ((а) + (б)) * ((а) + (б));\n"
            "  целочисленное н2 = (((а) - (б))) * -1;\n"
            "  целочисленное н3 = (2 * (а)) - (б) + 1;\n"
            "  возврат (н1 * 100 + н2 * 10 + н3); } }\n",
            2495),
    Returns("RussianCastsBesideGroupsEndingInABracketedName",
            "перечисление Цвет { Красный, Зеленый, Синий }\n"
            "класс Ящик { открытые целочисленное v;\n"
            "  открытые статические Ящик явные оператор(целочисленное x) {\n"
            "    Ящик я = Ящик(); я.v = x * 10; возврат (я); } }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка арг) {\n"
            "  целочисленное а = 3;\n"
            "  целочисленное и = (целочисленное) (Цвет) 2 - (а); Ящик я = (Ящик) -4;\n"
            "  целочисленное й = ((целочисленное) (Цвет) 1 + (а)) * 2;\n"
            "  возврат (й * 1000 - и * 100 - я.v); } }\n",
            8140),
    Returns("RussianBracketedTypesBeforeAPrefixOperatorAreCasts",
            "перечисление Цвет { Красный, Зеленый, Синий }\n"
            "класс Ящик { открытые целочисленное v;\n"
            "  открытые статические Ящик явные оператор(целочисленное x) {\n"
            "    Ящик я = Ящик(); я.v = x * 10; возврат (я); } }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка а) {\n"
            "  Цвет ц = (Цвет) 2; целочисленное и = (целочисленное) -1.5; Ящик я = (Ящик) -4;\n"
            "  возврат ((целочисленное) ц * 1000 + и * 100 + я.v); } }\n",
            1860),
};
// Results are packed as decimal digits, so a wrong one can be traced to its expression: 7283 is r
// = 2 * 3 + 1, s = 3 - 1, t = 4 * 2 and u = 4 - 1. Negative parts borrow from their neighbours:
// 2495 is 25 * 100 - 10 + 5, and 1860 is 2000 - 100 - 40, where -1.5 becomes -1 and the Box
// conversion turns -4 into -40. In 8140, i is 2 - 3 = -1, so the casts bind before the minus that
// follows them. The Russian rows repeat the seven English programs with the same results; change a
// pair together.
TOVIC_END_TO_END_SUITE(BracketedNamePrograms, BracketedNameCases);

// Assignments: counts of references across copies, values taken out of freed objects.
const KEndToEndCase AssignmentCases[] = {
    Returns("ChainOfThree",
            "class Program { public static int Startup(string a) {\n"
            "  int i; int j; int k; i = j = k = 3; return (i + j); } }\n",
            6),
    Returns("SelfAssignmentsDestroyNothing",
            "class Box { public int v; ~Box() { Program.freed = Program.freed + 1; } }\n"
            "struct Pair { public Box a; public int k; }\n"
            "class Program {\n"
            "  public static int freed;\n"
            "  public static int Startup(string a) {\n"
            "    int during;\n"
            "    { Pair p; Pair q; Box x; x = Box(); p.a = Box(); p = p; q = p; q = p; x = x; during = freed; }\n"
            "    return (during * 10 + freed); } }\n",
            2),
    Returns("ValueTakenOutOfTheObjectItFrees",
            "struct S { public Holder b; public int n; }\n"
            "class Holder { public S inner; ~Holder() { Program.freed = Program.freed + 1; } }\n"
            "class Program {\n"
            "  public static int freed;\n"
            "  public static int Startup(string a) {\n"
            "    S s; s.b = Holder(); s.b.inner.n = 42; s = s.b.inner; return (s.n + freed * 100); } }\n",
            142),
};
// In SelfAssignmentsDestroyNothing, during is read while p, q and x still hold their two boxes, so
// it must be 0; the end of the inner block then frees both, giving 0 * 10 + 2. A self-assignment
// that released its old value before counting the new one would destroy a box early and show up in
// the tens. In the last row the assignment to s drops the only reference to the Holder that
// contains the source. The 42 and the inner fields must therefore be taken out before the release:
// 42 + 1 * 100 = 142, with one destruction.
TOVIC_END_TO_END_SUITE(AssignmentPrograms, AssignmentCases);

// Calls: embedded objects, events bound to static and instance methods, rebinding while firing.
const KEndToEndCase CallCases[] = {
    Returns("EmbeddedFieldAndLocal",
            "class Counter { public int n; public Counter(int s) { n = s; } }\n"
            "class Holder { public Counter c(5); }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Holder h = Holder(); Counter k(2); return (h.c.n + k.n); } }\n",
            7),
    Returns("EmbeddedFieldAfterABase",
            "class Counter { public int n; public Counter(int s) { n = s; } }\n"
            "class Base { public int z; }\n"
            "class Holder : Base { public Counter c(5); }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Holder h = Holder(); Counter k(2); return (h.c.n + k.n + h.z * 100); } }\n",
            7),
    Returns("EventOfAStaticMethod",
            "event Notify(int v);\n"
            "class Program {\n"
            "  static int sum;\n"
            "  static Add(int v) { sum = sum + v; }\n"
            "  public static int Startup(string a) { Notify e; e = Add; e(5); return (sum); } }\n",
            5),
    Returns("EventReboundWhileItFires",
            "event Tick();\n"
            "class Once { public int n;\n"
            "  public Fire() { Program.t = Program.Other; n = n + 1; Program.seen = n; }\n"
            "  ~Once() { Program.freed = Program.freed + 1; } }\n"
            "class Program { public static Tick t; public static int seen; public static int freed;\n"
            "  public static Other() { }\n"
            "  public static int Startup(string a) { t = Once().Fire; t(); return (seen * 10 + freed); } }\n",
            11),
    Returns("EventWithAResultRebound",
            "event int Ask(int v);\n"
            "class Asker { public int Plus(int v) { Program.t = Program.S; return (v + 1); } }\n"
            "class Program { public static Ask t;\n"
            "  public static int S(int v) { return (v * 100); }\n"
            "  public static int Startup(string a) { Asker k = Asker(); t = k.Plus; int r = t(4); return (r); } }\n",
            5),
    Returns("EventHandlerInASecondBasePart",
            "event Notify(int v);\n"
            "class A { public int a; }\n"
            "class B { public int b; public Bump(int v) { b = b + v; } }\n"
            "class D : A, B { }\n"
            "class Program { public static int Startup(string s) {\n"
            "  D d = D(); Notify e; e = d.Bump; e(5); e(2); return (d.b * 10 + d.a); } }\n",
            70),
    {"UncaughtExceptionMessage",
     "class Program { public static int Startup(string a) {\n"
     "  Exception e = Exception(); e.Message = \"boom\"; throw (e); } }\n",
     255,
     {"[Unhandled exception] 'boom'"},
     {"[Необработанное исключение] 'boom'"},
     KRun::Program},
};
// In EventReboundWhileItFires the event holds the only reference to the Once object, and Fire
// replaces the event before it touches n. The object has to live until the call returns: seen
// becomes 1 and the destructor runs once, so 11. EventWithAResultRebound wants the 5 of the
// running Plus, not the 400 that S would give for the same argument. Bump adds 5 and 2 to b
// through the moved reference, 7 * 10 + 0 = 70; an unmoved one would count in a and give 7.
// Likewise h.z adds 500 if the embedded object's constructor writes its 5 over the base's field.
TOVIC_END_TO_END_SUITE(CallPrograms, CallCases);

// References to embedded objects that outlive their owner's last named reference.
std::vector<KEndToEndCase> EmbeddedLifetimeCases() {
    // The shared table holds rows of a Name, a Source and a Result, while the suite below is
    // handed KEndToEndCase rows like the literal arrays in this file. The rows are therefore
    // converted into a list of their own. Its length follows the table, so a program added there
    // reaches this suite without a change here.
    std::vector<KEndToEndCase> cases;
    // Returns is the same helper the literal tables use, so a Result here is likewise the value
    // Startup must return. The conversion keeps the table's order and each program's name; a test
    // that fails can be looked up in the table by that name.
    for (const KReturningProgram &c : EmbeddedObjectLifetimes) cases.push_back(Returns(c.Name, c.Source, c.Result));
    // The list goes back by value, so the caller owns it and nothing refers to the local after the
    // function ends.
    return cases;
}
// This one is filled at start-up by a function call, unlike a plain literal. Within one source
// file, objects at namespace scope that need such a call are initialised in the order of their
// definitions, so the definition has to stay above the suite that names it. Keeping it as a named
// constant also lets the rows last for the whole run instead of ending with the expression that
// made them.
const std::vector<KEndToEndCase> EmbeddedLifetimes = EmbeddedLifetimeCases();
// Neither the programs nor their expected values stand here: to change a case, edit its row in
// EmbeddedObjectLifetimes. Each row can only state a returned value. A program expected to fail to
// compile, or to end with an unhandled exception, needs output lines as well and belongs in one of
// the literal tables.
TOVIC_END_TO_END_SUITE(EmbeddedObjectLifetimePrograms, EmbeddedLifetimes);

// Statements: loops with locals, break and continue, exceptions through loops, try parts, finally.
const KEndToEndCase StatementCases[] = {
    Returns("LoopWithStringLocalContinueAndBreak",
            "class Program { public static int Startup(string a) {\n"
            "  int n = 0; int i;\n"
            "  for (i = 0; i < 10; i = i + 1) { string s = \"x\" + i; if (i == 3) continue; if (i == 7) break;\n"
            "    n = n + 1; }\n"
            "  return (n); } }\n",
            6),
    // Loops whose blocks hold no locals, break and continue in each kind of loop, and returns from
    // inside a loop's if and at routines' ends (a return there is one row with the routine's check).
    Returns("BreakContinueAndReturnWithoutLocalsToRelease",
            "class Program {\n"
            "  static int FirstAbove(int limit) { int i; for (i = 0; i < 100; i++) { if (i * i > limit) return (i); }\n"
            "    return (-1); }\n"
            "  static int Odd(int v) { if (v - (int) (v / 2) * 2 == 1) return (1); return (0); }\n"
            "  public static int Startup(string a) {\n"
            "    int n = 0; int i; int j;\n"
            "    for (i = 0; i < 20; i++) { if (i == 15) break; if (Odd(i) == 1) continue; n = n + i; }\n"
            "    for (i = 0; i < 10; i++) { if (i < 5) continue; n = n + 100; }\n"
            "    for (i = 0; ; i++) { if (i == 4) break; n = n + 1000; }\n"
            "    for (i = 0; i < 3; i++) {\n"
            "      for (j = 0; j < 10; j++) { if (j == 2) break; n = n + 10000; }\n"
            "      if (i == 1) continue; n = n + 100000; }\n"
            "    return (n + FirstAbove(50) * 1000000); } }\n",
            8264556),
    Returns("LoopBodyObjectDestroyedEachRound",
            "class Box { public static int Count; ~Box() { Count = Count + 1; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int i; for (i = 0; i < 3; i = i + 1) { Box b = Box(); } return (Box.Count); } }\n",
            3),
    Returns("ThrowLeavesALoopWithALocal",
            "class Program { public static int Startup(string a) {\n"
            "  int steps;\n"
            "  try { for (steps = 0; steps < 100; steps = steps + 1) { string s = \"a\"; throw (Exception()); } }\n"
            "  exception { }\n"
            "  return (steps); } }\n",
            0),
    Returns("ThrowLeavesALoopWithoutCondition",
            "class Program { public static int Startup(string a) {\n"
            "  int steps;\n"
            "  try { for (steps = 0; ; steps = steps + 1) { string s = \"a\"; throw (Exception()); } }\n"
            "  exception { }\n"
            "  return (steps); } }\n",
            0),
    Returns("ReturnInsideTry",
            "class Program { public static int Startup(string a) {\n"
            "  try { return (1); } exception { return (2); } } }\n",
            1),
    Returns("BreakInsideTryLeavesTheLoop",
            "class Program { public static int Startup(string a) {\n"
            "  int i; for (i = 0; i < 10; i = i + 1) { try { if (i == 4) break; } exception { } }\n"
            "  return (i); } }\n",
            4),
    Returns("CatchAllOfAClassWithTwoParents",
            "class Marker { }\n"
            "class MyError : Exception, Marker { }\n"
            "class Program { public static int Startup(string a) {\n"
            "  try { throw (MyError()); } exception { return (5); } } }\n",
            5),
    Returns("FinallyRunsOnceOnReturnAndBreak",
            "class Program {\n"
            "  static int runs;\n"
            "  static int F() { try { return (1); } finally { runs = runs + 1; } }\n"
            "  public static int Startup(string a) {\n"
            "    int r = F(); int i;\n"
            "    for (i = 0; i < 5; i = i + 1) { try { break; } finally { runs = runs + 1; } }\n"
            "    return (r * 100 + runs * 10 + i); } }\n",
            120),
    Returns("RethrowInANestedBlock",
            "class Boom : Exception { }\n"
            "class Program {\n"
            "  static int parts;\n"
            "  static F() { try { throw (Boom()); } exception (Boom b) { parts = parts + 1; { throw; } } }\n"
            "  public static int Startup(string a) {\n"
            "    int r = 0; try { F(); } exception (Boom b) { r = 1; } return (r * 10 + parts); } }\n",
            11),
    {"UncaughtThrow",
     "class Boom : Exception { public Boom() { Message = \"late\"; } }\n"
     "class Program { public static int Startup(string a) { try { throw (Boom()); } finally { } } }\n",
     255,
     {"[Unhandled exception] 'late'"},
     {"[Необработанное исключение] 'late'"},
     KRun::Program},
    {"CompileErrorUnderRun",
     "class Program { public static int Startup(string a) { return (y); } }\n",
     255,
     {"[Error] a.tovic (1, 63): Unknown name 'y'"},
     {"[Ошибка] a.tovic (1, 63): Неизвестное имя 'y'"},
     KRun::Program},
    Returns("ReturnInsideFinally",
            "class Program {\n"
            "  static int F() { int r = 1; try { r = 2; } finally { return (r + 10); } }\n"
            "  public static int Startup(string a) { return (F()); } }\n",
            12),
    Returns("BreakInsideAnExceptionPart",
            "class Boom : Exception { }\n"
            "class Other : Exception { }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int n = 0; int i;\n"
            "  for (i = 0; i < 5; i = i + 1) {\n"
            "    try { throw (Boom()); } exception (Other o) { } exception (Boom b) { if (i == 2) break; n = n + 1; } }\n"
            "  return (n * 10 + i); } }\n",
            22),
    Returns("BreakInsideFinally",
            "class Program { public static int Startup(string a) {\n"
            "  int n = 0; int i;\n"
            "  for (i = 0; i < 3; i = i + 1) { try { n = n + 1; } finally { if (i == 1) break; } }\n"
            "  return (n * 10 + i); } }\n",
            21),
};
// The long break and continue row gives each loop its own decimal places. The even i below 15 add
// 56, i from 5 to 9 adds 500, and the loop without a condition adds 4000. The nested pair adds 3 *
// 20000 plus 200000, since i == 1 skips its 100000. FirstAbove(50) returns 8, as 8 * 8 is the
// first square above 50, so the sum is 8264556. In the finally row, 120 is a result of 1, two runs
// and i still 0: the break leaves before the step. BreakInsideFinally ends at n = 2 and i = 1, so
// 21.
TOVIC_END_TO_END_SUITE(StatementPrograms, StatementCases);

// The machine stack: a release takes a frame for each object it releases in turn and a call a frame,
// so long lists and deep recursion need the stack's size; endless recursion still ends the run.
const KEndToEndCase DeepStackCases[] = {
    Returns("LongListBuiltWalkedAndReleasedAtTheEnd",
            "class Node { public Node next; public int v; }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Node head = null; int i;\n"
            "  for (i = 0; i < 100000; i++) { Node n = Node(); n.v = i; n.next = head; head = n; }\n"
            "  int s = 0; Node p = head; for (; p != null; p = p.next) { s = s + 1; }\n"
            "  return (s - 99900); } }\n",
            100),
    Returns("LongListWithCountingDestructorsReleasedAtOnce",
            "class Node { public static int Gone; public Node next; ~Node() { Gone = Gone + 1; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Node head = null; int i;\n"
            "  for (i = 0; i < 50000; i++) { Node n = Node(); n.next = head; head = n; }\n"
            "  int before = Node.Gone; head = null;\n"
            "  return (before * 1000 + Node.Gone - 49950); } }\n",
            50),
    Returns("RecursionAHundredThousandCallsDeep",
            "class Program {\n"
            "  static int Depth(int n) { if (n == 0) return (0); return (Depth(n - 1) + 1); }\n"
            "  public static int Startup(string a) { return (Depth(100000) - 99993); } }\n",
            7),
    {"EndlessRecursionExhaustsTheStack",
     "class Program {\n"
     "  static int Down(int n) { return (Down(n + 1) + 1); }\n"
     "  public static int Startup(string a) { return (Down(0)); } }\n",
     255,
     {"[Runtime error] Stack is exhausted, it is necessary to increase"},
     {"[Ошибка исполнения] Стэк исчерпан, необходимо его увеличение"},
     KRun::Program},
    // A chain's head runs its own body first, then releases its fields: 1, then 2, then 3.
    Returns("ChainDestructorsRunHeadFirst",
            "class Node { public static int Order; public Node next; public int v;\n"
            "  ~Node() { Order = Order * 10 + v; } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Node c = Node(); c.v = 3; Node b = Node(); b.v = 2; b.next = c; Node h = Node(); h.v = 1; h.next = b;\n"
            "  b = null; c = null; h = null; return (Node.Order); } }\n",
            123),
    Returns("ExceptionFromTheDeepestCallCaughtAtTheTop",
            "class Boom : Exception { }\n"
            "class Program {\n"
            "  static int Dive(int n) { if (n == 0) throw (Boom()); return (Dive(n - 1) + 1); }\n"
            "  public static int Startup(string a) {\n"
            "    int r = 0; try { r = Dive(50000); } exception (Boom b) { r = 77; } return (r); } }\n",
            77),
};
// The expected values are large counts less a constant, so a few lost nodes or calls still change
// a small number: 100000 - 99900 = 100, 50000 - 49950 = 50 and 100000 - 99993 = 7. In the second
// row, before must be 0, as head still reaches the whole list; a node destroyed early would add
// 1000. In the chain row b and c are cleared first, which leaves h as the only way to the nodes,
// and Order then grows 1, 12, 123. Down and Depth add 1 after their call returns, so each level
// still needs its frame.
TOVIC_END_TO_END_SUITE(DeepStackPrograms, DeepStackCases);

// Routines: the machine's exceptions, constructors of framework classes' descendants.
const KEndToEndCase RoutineCases[] = {
    Returns("DivideByZeroThrownByTheProgram",
            "class Program { public static int Startup(string a) {\n"
            "  try { throw (ExceptionDivideByZero()); } exception (ExceptionDivideByZero e) { return (3); } } }\n",
            3),
    Returns("DivideByZeroRaisedByTheMachine",
            "class Program { public static int Startup(string a) {\n"
            "  int z = 0; double r = 0;\n"
            "  try { r = 1 / z; } exception (ExceptionDivideByZero e) { return (3); } return (0); } }\n",
            3),
    Returns("DescendantOfExceptionLibrary",
            "class MyLibraryError : ExceptionLibrary { public MyLibraryError(string m) : ExceptionLibrary(m) { } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  int keep = 4;\n"
            "  try { throw (MyLibraryError(\"x\")); } exception (ExceptionLibrary e) { if (e.Message == \"x\") keep = keep + 1; }\n"
            "  return (keep); } }\n",
            5),
    Returns("SecondParentKeepsTheObjectDuringItsConstructor",
            "class Keep { public static B held; }\n"
            "class A { public int a; }\n"
            "class B { public B() { Keep.held = this; } }\n"
            "class D : A, B { ~D() { Program.gone = Program.gone + 1; } }\n"
            "class Program { public static int gone;\n"
            "  public static int Startup(string s) {\n"
            "    D d = D(); int r = d.a; Keep.held = null; int during = gone; d = null;\n"
            "    return (r * 100 + during * 10 + gone); } }\n",
            1),
    Returns("SecondParentDestructorPassesItsObjectOn",
            "class Keep { public static B held; }\n"
            "class A { public int a; }\n"
            "class B { public B() { Keep.held = this; } ~B() { Program.Log(this); } }\n"
            "class D : A, B { }\n"
            "class Program { public static int logged;\n"
            "  public static Log(B b) { logged = logged + 1; }\n"
            "  public static int Startup(string s) {\n"
            "    D d = D(); Keep.held = null; d = null; return (logged); } }\n",
            1),
};
// In SecondParentKeepsTheObjectDuringItsConstructor, B's constructor stores this while D is still
// being built. That reference must count on the whole object: clearing held leaves gone at 0
// because d still holds it, and clearing d makes it 1, so 0 * 100 + 0 * 10 + 1. An early
// destruction would show in the tens. In the last row ~B passes the dying object to Log as an
// argument. Releasing that argument must not start the destruction again, which would raise logged
// above 1. For ExceptionLibrary's descendant, the 5 also needs the "x" to arrive in Message
// through the parent's constructor.
TOVIC_END_TO_END_SUITE(RoutinePrograms, RoutineCases);

// Pass 2 and the image: generic instances, virtual methods of a second base part.
const KEndToEndCase ImageCases[] = {
    Returns("StartupReturnsItsValue", "class Program { public static int Startup(string args) { return (7); } }\n", 7),
    Returns("FieldInitialiserOfEveryGenericInstance",
            "class G<T> { event Changed(); public int n = 5; }\n"
            "class Program { public static int Startup(string a) {\n"
            "  G<int> x = G<int>(); G<bool> y = G<bool>(); return (x.n + y.n); } }\n",
            10),
    Returns("GenericInstancesWithAParentAndAnInheritingClassKeepEveryInitialiser",
            "class Base { public int b = 2; }\n"
            "class G<T> : Base { public T v; public int n = 5; }\n"
            "class H : G<int> { public int h = 7; }\n"
            "class Program { public static int Startup(string a) {\n"
            "  G<int> x = G<int>(); G<bool> y = G<bool>(); H z = H(); z.v = 100;\n"
            "  return (x.n + y.n + x.b + z.b + z.n + z.h + z.v); } }\n",
            126),
    Returns("OnlyUseOfAGenericInstanceIsItsConstruction",
            "class Box<T> { public Box() { Program.made = Program.made + 1; } }\n"
            "class Program { public static int made;\n"
            "  public static int Startup(string a) { Box<double>(); return (made); } }\n",
            1),
    Returns(
        "VirtualMethodOfASecondBasePart",
        "class Box { public int w = 3; }\n"
        "class Sized { public virtual int Weight() { return (0); } }\n"
        "class Crate : Box, Sized { public int extra = 100; public override int Weight() { return (w + extra); } }\n"
        "class Program { public static int Startup(string a) { Sized s = Crate(); return (s.Weight()); } }\n",
        103),
    Returns("ObjectReleasedThroughASecondBasePart",
            "class Box { public string label = \"b\"; ~Box() { Program.gone = Program.gone + 1; } }\n"
            "class Sized { public virtual int Weight() { return (0); } }\n"
            "class Crate : Box, Sized { public string tag = \"c\"; public override int Weight() { return (1); } }\n"
            "class Program { public static int gone;\n"
            "  public static int Startup(string a) { Sized s = Crate(); s = null; return (gone); } }\n",
            1),
};
// The sum 126 breaks down by object: x gives 5 + 2, y gives 5, and z gives 2 + 5 + 7 + 100, so an
// initialiser missing from one instance, the parent or the heir lowers it by that field's value.
// In OnlyUseOfAGenericInstanceIsItsConstruction no variable names Box<double>; the construction
// alone has to bring the instance and its constructor into the program. The Crate rows work
// through a Sized reference: Weight must find its way back to the whole object to read w and
// extra, 3 + 100, and clearing s must run the destructor inherited from Box, the other parent,
// once.
TOVIC_END_TO_END_SUITE(ImagePrograms, ImageCases);

// A generic class's own == and != between its instances, however its operators' parameters name
// it: each instance compares with them in place of the identity comparison, as a plain class
// does; a derived class, generic or plain, does not inherit them and compares identities.
const KEndToEndCase GenericComparisonCases[] = {
    Returns("OneArgumentOverIntStringAndClassInstances",
            "class Key { public int k; public Key(int v) { k = v; } }\n"
            "class Box<T> { public T V; public Box(T v) { V = v; }\n"
            "  public static bool operator == (Box<T> a, Box<T> b) { return (a.V == b.V); }\n"
            "  public static bool operator != (Box<T> a, Box<T> b) { return (a.V != b.V); } }\n"
            "class Program { public static int Startup(string args) { int r = 0;\n"
            "  Box<int> a = Box<int>(4); Box<int> b = Box<int>(4); Box<int> c = Box<int>(5);\n"
            "  if (a == b) r = r + 1; if (a != c) r = r + 2; if (!(a != b)) r = r + 4;\n"
            "  Box<string> s = Box<string>(\"x\"); Box<string> t = Box<string>(\"x\"); Box<string> u = Box<string>(\"y\");\n"
            "  if (s == t) r = r + 8; if (s != u) r = r + 16;\n"
            "  Key k = Key(1); Box<Key> p = Box<Key>(k); Box<Key> q = Box<Key>(k); Box<Key> w = Box<Key>(Key(1));\n"
            "  if (p == q) r = r + 32; if (p != w) r = r + 64;\n"
            "  if (a == null) r = r + 1000; if (s != null) r = r + 128; return (r + 300); } }\n",
            555),
    Returns("TwoArguments",
            "class Pair<A, B> { public A First; public B Second; public Pair(A a, B b) { First = a; Second = b; }\n"
            "  public static bool operator == (Pair<A, B> x, Pair<A, B> y) {\n"
            "    return (x.First == y.First && x.Second == y.Second); }\n"
            "  public static bool operator != (Pair<A, B> x, Pair<A, B> y) { return (!(x == y)); } }\n"
            "class Program { public static int Startup(string args) { int r = 0;\n"
            "  Pair<int, string> p = Pair<int, string>(1, \"a\"); Pair<int, string> q = Pair<int, string>(1, \"a\");\n"
            "  Pair<int, string> s = Pair<int, string>(1, \"b\"); Pair<string, int> t = Pair<string, int>(\"a\", 1);\n"
            "  if (p == q) r = r + 1; if (p != s) r = r + 2; if (t == Pair<string, int>(\"a\", 1)) r = r + 4;\n"
            "  return (r); } }\n",
            7),
    Returns("AClassNestedInAGeneric",
            "class Tree<K> {\n"
            "  public class Node { public K key;\n"
            "    public static bool operator == (Tree<K>.Node a, Tree<K>.Node b) { return (a.key == b.key); }\n"
            "    public static bool operator != (Tree<K>.Node a, Tree<K>.Node b) { return (a.key != b.key); } }\n"
            "  public Node Make(K k) { Node n = Node(); n.key = k; return (n); } }\n"
            "class Program { public static int Startup(string args) { int r = 0;\n"
            "  Tree<int> t = Tree<int>(); Tree<string> s = Tree<string>();\n"
            "  if (t.Make(5) == t.Make(5)) r = r + 1; if (t.Make(5) != t.Make(6)) r = r + 2;\n"
            "  if (s.Make(\"x\") == s.Make(\"x\")) r = r + 4; return (r); } }\n",
            7),
    Returns("DerivedClassesCompareIdentities",
            "class Box { public int V;\n"
            "  public static bool operator == (Box a, Box b) { return (a.V == b.V); }\n"
            "  public static bool operator != (Box a, Box b) { return (a.V != b.V); } }\n"
            "class Big : Box { }\n"
            "class GBox<T> { public T V;\n"
            "  public static bool operator == (GBox<T> a, GBox<T> b) { return (a.V == b.V); }\n"
            "  public static bool operator != (GBox<T> a, GBox<T> b) { return (a.V != b.V); } }\n"
            "class GBig<T> : GBox<T> { }\n"
            "class Program { public static int Startup(string args) { int r = 0;\n"
            "  Big a = Big(); a.V = 4; Big b = Big(); b.V = 4; if (a == b) r = r + 1;\n"
            "  Box c = a; Box d = b; if (c == d) r = r + 2;\n"
            "  GBig<int> e = GBig<int>(); e.V = 4; GBig<int> f = GBig<int>(); f.V = 4;\n"
            "  if (e == f) r = r + 4; if (e != f) r = r + 8;\n"
            "  GBox<int> g = e; GBox<int> h = f; if (g == h) r = r + 16; return (r); } }\n",
            26),
    // A true duplicate still fails; the class copied into the instance is named with its empty list.
    {"ADuplicateInAClassNestedInAGeneric",
     "class Tree<K> {\n"
     "  public class Node { public K key;\n"
     "    public static bool operator == (Node a, Node b) { return (a.key == b.key); }\n"
     "    public static bool operator == (Tree<K>.Node a, Tree<K>.Node b) { return (a.key == b.key); } } }\n"
     "class Program { public static int Startup(string args) { Tree<int> t = Tree<int>(); return (1); } }\n",
     255,
     {"[Error] a.tovic (3, 33): 'логическое Tree<целочисленное>.Node<>.operator ==(Tree<целочисленное>.Node<>, Tree<целочисленное>.Node<>)' already exists",
      "[Info] a.tovic (4, 33): 'логическое Tree<целочисленное>.Node<>.operator ==(Tree<целочисленное>.Node<>, Tree<целочисленное>.Node<>)'"},
     {"[Ошибка] a.tovic (3, 33): 'логическое Tree<целочисленное>.Node<>.оператор ==(Tree<целочисленное>.Node<>, Tree<целочисленное>.Node<>)' уже существует",
      "[Инфо] a.tovic (4, 33): 'логическое Tree<целочисленное>.Node<>.оператор ==(Tree<целочисленное>.Node<>, Tree<целочисленное>.Node<>)'"}},
};
// In the first row each passing test adds its own power of two: 1 to 128 make 255, and the added
// 300 gives 555. Box<Key> compares its V by identity, so w, built on another Key(1), differs from
// p although both keys hold 1. The comparison of a with null must come out false, or 1000 is
// added. In the derived row only 2, 8 and 16 may be added, 26 in all: the same two objects differ
// as Big or GBig<int> but are equal through Box or GBox<int> references. In the duplicate case,
// Node and Tree<K>.Node name one type inside the instance, so both operators have the same
// signature.
TOVIC_END_TO_END_SUITE(GenericComparisonPrograms, GenericComparisonCases);

// Conditional operator and indexers.
const KEndToEndCase ConditionalCases[] = {
    Returns("ConditionalChoosesEitherValue",
            "class Program { public static int Startup(string a) {\n"
            "  int k = 3; int b = k > 2 ? 10 : 20; int c = k > 5 ? 10 : 20; return (b + c); } }\n",
            30),
    Returns("ConditionalBranchThatThrows",
            "class Boom : Exception { }\n"
            "class Program {\n"
            "  static int Fail() { throw (Boom()); }\n"
            "  public static int Startup(string a) {\n"
            "    string s = \"\"; int x = 5; try { x = s != \"\" ? 3 : Fail(); } exception (Boom b) { } return (x); } }\n",
            5),
    Returns("ConditionWhoseCallThrows",
            "class Boom : Exception { }\n"
            "class Program {\n"
            "  static bool FailB() { throw (Boom()); }\n"
            "  public static int Startup(string a) {\n"
            "    int x = 5; try { x = FailB() ? 1 : 2; } exception (Boom b) { } return (x); } }\n",
            5),
    Returns("IndexerOfAnIndexersValue",
            "class Row { public int operator[int j] { read { return (j * 10); } } }\n"
            "class Grid { public Row operator[int i] { read { return (Row()); } } }\n"
            "class Program { public static int Startup(string a) { Grid g = Grid(); return (g[1][2]); } }\n",
            20),
    Returns("WriteOnlyIndexer",
            "class W { public int last; public int operator[int i] { write { last = i * 100 + value; } } }\n"
            "class Program { public static int Startup(string a) { W w = W(); w[3] = 5; return (w.last); } }\n",
            305),
};
// Where the condition or the chosen branch throws, x must still be 5: the assignment may store
// only after the whole conditional has its value, and the empty handler then goes on to the
// return. In g[1][2] the Row is a fresh object that no variable holds, so it must stay alive until
// its own accessor has run; 2 * 10 = 20, while using the outer index would give 10. The write-only
// indexer packs index and value as 3 * 100 + 5, so swapped arguments give 503. It has no read
// part, so an assignment standing as a statement must compile without one.
TOVIC_END_TO_END_SUITE(ConditionalAndIndexerPrograms, ConditionalCases);

// Integer quotients and remainders written with the conversion of a division, conditions that join
// a comparison and a flag, elements at index expressions: the quotient truncates toward zero, a zero
// divisor raises where the division stands, the flag ends both loops at once.
const KEndToEndCase QuotientCases[] = {
    Returns("RemaindersOfNegativeAndPositiveIntsInLoopsEndedByAFlag",
            "class Program { public static int Startup(string a) {\n"
            "  int s = 0; int n; int d; bool go = true;\n"
            "  for (n = -7; n <= 7 && go; n++) {\n"
            "    for (d = 1; d * d <= 49 && go; d = d + 2) {\n"
            "      if (n - (int) (n / d) * d == 0) s = s + (int) (n / d) + 10;\n"
            "      if (n == 7 && d == 5) go = false; } }\n"
            "  return (s); } }\n",
            249),
    Returns("QuotientsOfTheLeastIntKeepTheIntOfTheirDouble",
            "class Program { public static int Startup(string a) {\n"
            "  int m = -2147483647 - 1; int s = 0; int d;\n"
            "  for (d = -3; d <= 3; d++) { if (d != 0) { int q = (int) (m / d); s = s + q - (int) (q / 1000) * 1000; } }\n"
            "  int w = (int) (m / -1);\n"
            "  if (w == m) s = s + 1;\n"
            "  s = s + 2000;\n"
            "  return (s - (int) (s / 256) * 256); } }\n",
            193),
    Returns("AQuotientByAZeroLocalRaisesWhereTheDivisionStands",
            "class Program { public static int Startup(string a) {\n"
            "  int s = 0; int d; int n = 12;\n"
            "  try { for (d = 2; d >= 0; d--) s = s + n - (int) (n / d) * d + 1; }\n"
            "  exception (ExceptionDivideByZero e) { return (s * 10 + d); }\n"
            "  return (0); } }\n",
            20),
    // A generator's remainders of a field or a local by a constant, a local or a field, stored or
    // taken as an operand; the least int by -1; a zero field divisor raises inside the remainder.
    Returns("RemaindersOfFieldsAndLocalsByConstantsLocalsAndFields",
            "class Generator {\n"
            "  int x; int m;\n"
            "  public Generator(int seed, int modulus) { x = seed; m = modulus; }\n"
            "  public int Next(int range) {\n"
            "    x = 1366 * x + 150889;\n"
            "    x = x - (int) (x / 714025) * 714025;\n"
            "    return (x - (int) (x / range) * range); }\n"
            "  public int Wrap(int v) { return (v - (int) (v / m) * m); }\n"
            "  public int Fold() { x = x - (int) (x / m) * m; return (x); }\n"
            "}\n"
            "class Program { public static int Startup(string a) {\n"
            "  Generator g = Generator(42, 97); int s = 0; int i; int k = 7; int least = -2147483647 - 1;\n"
            "  for (i = 0; i < 200; i++) {\n"
            "    int v = g.Next(1000) - 500;\n"
            "    s = s + g.Wrap(v * 31) + g.Fold();\n"
            "    int r = v - (int) (v / k) * k;\n"
            "    s = s + r * 3 + (v - (int) (v / 9) * 9);\n"
            "    if (v - (int) (v / k) * k == 0) s = s + 5; }\n"
            "  s = s + least - (int) (least / -1) * -1 + g.Wrap(least);\n"
            "  Generator z = Generator(5, 0);\n"
            "  try { s = s + z.Fold(); } exception (ExceptionDivideByZero e) { s = s + 1000; }\n"
            "  try { s = s + z.Wrap(3); } exception (ExceptionDivideByZero e) { s = s + 2000; }\n"
            "  return (s - (int) (s / 256) * 256); } }\n",
            129),
    // Loops that step by one, with and without a block's end, and test the next round against a
    // local, a constant or a field of `this` (changed inside the loop): never entered, stopped by a
    // break, a counter that wraps past the largest int, a throw out of the block.
    Returns("LoopsStepByOneAndTestTheNextRound",
            "class Counter {\n"
            "  int count; int limit;\n"
            "  public Counter(int n) { limit = n; }\n"
            "  public int Run() {\n"
            "    int i; int s = 0;\n"
            "    for (i = 0; i < limit; i++) { int t = i; s = s + t; if (t == 5) limit = limit - 2; }\n"
            "    for (i = 0; i != limit; i++) count++;\n"
            "    return (s * 100 + count); }\n"
            "}\n"
            "class Program { public static int Startup(string a) {\n"
            "  int s = 0; int i; int j; int n = 10;\n"
            "  for (i = 0; i < n; i++) s = s + i;\n"
            "  for (i = 0; i <= 20; i++) { int t = 1; s = s + t; }\n"
            "  for (i = 5; i < 3; i++) s = s + 1000;\n"
            "  for (i = 0; i < n; i++) for (j = i; j > 2; j++) { if (j >= 6) break; s = s + j; }\n"
            "  int w = 0;\n"
            "  for (i = 2147483645; i > 0; i++) w++;\n"
            "  if (i == -2147483647 - 1) s = s + w * 10000;\n"
            "  Counter c = Counter(9);\n"
            "  s = s + c.Run();\n"
            "  try { for (i = 0; i < n; i++) { int t = i; if (t == 4) throw (Exception()); s = s + 2; } }\n"
            "  exception (Exception e) { s = s + i * 1000000; }\n"
            "  return (s - (int) (s / 251) * 251); } }\n",
            143),
    Returns("ElementsAtIndexExpressionsOfAPointerFieldAndLocal",
            "class Program {\n"
            "  int* cells;\n"
            "  int Sum(int w, int r, int c) {\n"
            "    int n = 0; int dr; int dc;\n"
            "    for (dr = -1; dr <= 1; dr++) for (dc = -1; dc <= 1; dc++) n = n + cells[(r + dr) * w + c + dc];\n"
            "    return (n); }\n"
            "  public static int Startup(string a) {\n"
            "    Program p = Program(); int w = 5; int i;\n"
            "    p.cells = (int*) Memory.Allocate(null, 25 * 4);\n"
            "    int* q = p.cells;\n"
            "    for (i = 0; i < 25; i++) q[i * 1 + 0] = i;\n"
            "    int t = p.Sum(w, 2, 2) + q[(1 + 1) * w + 3];\n"
            "    Memory.Delete((object*) p.cells);\n"
            "    return (t); } }\n",
            121),
    // `||` and `&&` joining bool elements, each operator with the jump that may skip the rest or
    // the condition's false jump; a chain of three in a search that goes on with `continue`.
    Returns("ChainsOfOrAndAndOverBoolElements",
            "class Program {\n"
            "  bool* cols; bool* d1; bool* d2; int n;\n"
            "  int Solve(int row) {\n"
            "    if (row == n) return (1);\n"
            "    int count = 0; int c;\n"
            "    for (c = 0; c < n; c++) {\n"
            "      if (cols[c] || d1[row + c] || d2[row - c + n]) continue;\n"
            "      cols[c] = true; d1[row + c] = true; d2[row - c + n] = true;\n"
            "      count = count + Solve(row + 1);\n"
            "      cols[c] = false; d1[row + c] = false; d2[row - c + n] = false; }\n"
            "    return (count); }\n"
            "  public static int Startup(string a) {\n"
            "    Program p = Program(); p.n = 6;\n"
            "    p.cols = (bool*) Memory.Allocate(null, 6 * 4);\n"
            "    p.d1 = (bool*) Memory.Allocate(null, 12 * 4);\n"
            "    p.d2 = (bool*) Memory.Allocate(null, 12 * 4);\n"
            "    int i;\n"
            "    for (i = 0; i < 12; i++) { if (i < 6) p.cols[i] = false; p.d1[i] = i - (int) (i / 2) * 2 == 0; p.d2[i] = i < 5; }\n"
            "    int m = 0;\n"
            "    for (i = 0; i < 12; i++) { if (p.d1[i] && p.d2[i] && p.d1[10 - i]) m = m + 1; if (p.d1[i] || p.d2[i]) m = m + 10; }\n"
            "    for (i = 0; i < 12; i++) { p.d1[i] = false; p.d2[i] = false; }\n"
            "    int s = p.Solve(0);\n"
            "    Memory.Delete((object*) p.cols); Memory.Delete((object*) p.d1); Memory.Delete((object*) p.d2);\n"
            "    return (s * 1000 + m); } }\n",
            4083),
    // References taken from places as one step each: a local and an element passed with a count,
    // `node = node.next` (the last count of the node left, at the end, runs its destructor), a
    // string element assigned over another, `count++` on a field of `this`.
    Returns("ReferencesTakenFromLocalsElementsAndFields",
            "class Node {\n"
            "  public static int Destroyed;\n"
            "  public Node next; public string name; public int count;\n"
            "  public Bump() { count++; }\n"
            "  ~Node() { Destroyed = Destroyed + 1; } }\n"
            "class Program {\n"
            "  static int Len(string s) { string* slot = &s; int* w = (int*) slot; int* q = (int*) ((byte*) w[0] + 4); return (q[0]); }\n"
            "  public static int Startup(string a) {\n"
            "    Node head = null; int i;\n"
            "    for (i = 0; i < 5; i++) { Node n = Node(); n.name = \"n\" + i; n.next = head; head = n; }\n"
            "    string* names = (string*) Memory.Allocate(null, 5 * 4);\n"
            "    string* copy = (string*) Memory.Allocate(null, 5 * 4);\n"
            "    Memory.Zeroize((object*) names, 5 * 4); Memory.Zeroize((object*) copy, 5 * 4);\n"
            "    int total = 0; Node node = head; i = 0;\n"
            "    for (; node != null;) { node.Bump(); node.Bump(); names[i] = node.name; total = total + node.count * Len(node.name); i++; node = node.next; }\n"
            "    for (i = 0; i < 5; i++) { copy[4 - i] = names[i]; total = total + Len(names[i]) * 10; }\n"
            "    string s = copy[0]; total = total + Len(s) * 1000 + Len(copy[4]) * 10000;\n"
            "    Node cur = head; head = null; node = null;\n"
            "    for (; cur != null;) cur = cur.next;\n"
            "    total = total + Node.Destroyed * 100000;\n"
            "    for (i = 0; i < 5; i++) { names[i] = null; copy[i] = null; }\n"
            "    Memory.Delete((object*) names); Memory.Delete((object*) copy);\n"
            "    return (total); } }\n",
            522120),
    // Stores into double and int fields of an object a block-local reference holds, each ended
    // with the release of the count the object took for the store in one step.
    Returns("StoresIntoFieldsThroughABlockLocalReference",
            "class Body { public double x; public double vx; public int hits; }\n"
            "class Program {\n"
            "  public static int Startup(string a) {\n"
            "    Body b = Body(); b.vx = 0.5; int i;\n"
            "    for (i = 0; i < 10; i++) { Body c = b; c.x = c.x + c.vx * 2.0; c.vx = c.vx - 0.125; c.hits = c.hits + i; }\n"
            "    return ((int) (b.x * 100) + b.hits * 1000); } }\n",
            44875),
    // A stack's push into the elements of two pointer fields at an int field, of 4 and 8 bytes, and
    // the push into a stack whose pointer fields are null.
    Returns("PushesIntoElementsOfPointerFieldsAtAField",
            "class Stack {\n"
            "  int* items; double* weights; int top;\n"
            "  public Stack(int n) { if (n > 0) { items = (int*) Memory.Allocate(null, n * 4); weights = (double*) Memory.Allocate(null, n * 8); } }\n"
            "  public Push(int v, double w) { items[top] = v; weights[top] = w; top++; }\n"
            "  public int Pop() { top--; return (items[top] + (int) (weights[top] * 2.0)); }\n"
            "}\n"
            "class Program { public static int Startup(string a) {\n"
            "  Stack s = Stack(10); int i; int sum = 0; double w = 0.25;\n"
            "  for (i = 1; i <= 10; i++) { s.Push(i * i, w); w = w + 0.5; }\n"
            "  for (i = 0; i < 10; i++) sum = sum + s.Pop() * (i + 1);\n"
            "  Stack e = Stack(0);\n"
            "  try { e.Push(5, 1.0); } exception (ExceptionNoObject x) { sum = sum + 1000; }\n"
            "  return (sum - (int) (sum / 256) * 256); } }\n",
            71),
};
// The remainder is spelled n - (int) (n / d) * d, and it takes the sign of n. That is why the
// least-int row adds 2000 to its sum of -1295 before reducing by 256: 705 leaves 193. There (int)
// (m / -1) must come out as m again. In the first row the flag drops only the pair n = 7, d = 7,
// worth 11, so 249 and not 260. In the zero-divisor row s reaches 2 after d = 2 and d = 1, then
// the raise leaves s and d as they are: 2 * 10 + 0 = 20. In the bool row, 4083 is four solutions
// and m = 83.
TOVIC_END_TO_END_SUITE(QuotientAndConditionPrograms, QuotientCases);

// Pointers, increments, casts; text walked unit by unit through a string's block (its units from
// byte 12, its length at byte 8) and elements of pointer fields: a unit read or stored as 4 bytes,
// or another element, changes the result.
const KEndToEndCase PointerCases[] = {
    Returns("WriteThroughAPointer",
            "class Program { public static int Startup(string a) {\n"
            "  int x = 5; int* p = &x; *p = *p + 1; return (x); } }\n",
            6),
    Returns("PrefixIncrementOfAFieldOfACallsValue",
            "class Box { public int n; }\n"
            "class Program { static Box keep;\n"
            "  static Box Get() { return (keep); }\n"
            "  public static int Startup(string a) {\n"
            "    keep = Box(); keep.n = 5; int y = ++Get().n; return (y * 10 + keep.n); } }\n",
            66),
    Returns("PostfixIncrementOfAFieldOfACallsValue",
            "class Box { public int n; }\n"
            "class Program { static Box keep;\n"
            "  static Box Get() { return (keep); }\n"
            "  public static int Startup(string a) {\n"
            "    keep = Box(); keep.n = 5; int y = Get().n++; return (y * 10 + keep.n); } }\n",
            56),
    Returns("UnaryMinusOfAPostfixIncrement",
            "class Program { public static int Startup(string a) {\n"
            "  int x = 3; int y = -x++; return (y + 10 * x); } }\n",
            37),
    Returns("IncrementOfAFieldOfANewObject",
            "class Box { public int n; }\n"
            "class Program {\n"
            "  static Box Fresh() { return (Box()); }\n"
            "  public static int Startup(string a) { ++Fresh().n; return (4); } }\n",
            4),
    Returns("FailedDownCastIsCaught",
            "class Base { }\n"
            "class Derived : Base { }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Base b = Base(); int r = 0;\n"
            "  try { Derived d = (Derived)b; r = 1; } exception (ExceptionInvalidCast e) { r = 2; } return (r); } }\n",
            2),
    Returns("CastToObjectKeepsTheClass",
            "class Box { }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Box b = Box(); object o = (object)b; return (o is Box ? 7 : 0); } }\n",
            7),
    Returns("TypeTestAndAmbiguousCastOfATwiceInheritedClass",
            "class Top { }\nclass L : Top { }\nclass R : Top { }\nclass D : L, R { }\n"
            "class Program { public static int Startup(string a) {\n"
            "  object o = D(); int r = 0; if (o is Top) r = 1;\n"
            "  try { Top t = (Top)o; r = r + 10; } exception (ExceptionAmbiguousCast e) { r = r + 20; }\n"
            "  return (r); } }\n",
            21),
    Returns("UnitsOfTextAndElementsOfPointerFieldsReadAndWritten",
            "class Text {\n"
            "  static int At(string s, int i) {\n"
            "    string* slot = &s; int* w = (int*) slot; byte* p = (byte*) w[0] + 6;\n"
            "    return ((int) p[i]); }\n"
            "  static int Length(string s) {\n"
            "    string* slot = &s; int* w = (int*) slot; int* q = (int*) w[0];\n"
            "    return (q[2]); }\n"
            "  public static int Compare(string a, string b) {\n"
            "    int n = Length(a); int m = Length(b); int i;\n"
            "    for (i = 0; i < n && i < m; i++) { int d = At(a, i) - At(b, i); if (d != 0) return (d); }\n"
            "    return (n - m); } }\n"
            "class Board {\n"
            "  int* keys; bool* cols; bool* up; byte* units;\n"
            "  public Board() {\n"
            "    keys = (int*) Memory.Allocate(null, 8 * 4); cols = (bool*) Memory.Allocate(null, 4 * 4);\n"
            "    up = (bool*) Memory.Allocate(null, 8 * 4); units = (byte*) Memory.Allocate(null, 8 * 2);\n"
            "    Memory.Zeroize((object*) cols, 4 * 4); Memory.Zeroize((object*) up, 8 * 4);\n"
            "    int k; for (k = 0; k < 8; k++) { keys[k] = 10 * k + 3; units[k] = (byte) (65 + k); } }\n"
            "  ~Board() { Memory.Delete((object*) keys); Memory.Delete((object*) cols); Memory.Delete((object*) up);\n"
            "    Memory.Delete((object*) units); }\n"
            "  public int Walk() {\n"
            "    int s = 0; int i; int child; int r = 1; int c;\n"
            "    for (i = 0; 2 * i + 1 < 8; i = child) {\n"
            "      child = 2 * i + 1;\n"
            "      int t = keys[i]; keys[i] = keys[child]; keys[child] = t;\n"
            "      s = s + keys[i] - keys[i - 1 + 1] + keys[child]; }\n"
            "    for (c = 0; c < 4; c++) {\n"
            "      if (cols[c]) s = s + 1000;\n"
            "      if (up[r + c]) s = s + 100;\n"
            "      cols[c] = true; up[r + c] = true; r = 0; }\n"
            "    for (c = 0; c < 4; c++) if (cols[c]) s = s + c;\n"
            "    int h = 0;\n"
            "    for (i = 0; i < 7; i++) {\n"
            "      h = h * 3 + (int) units[i];\n"
            "      if ((int) units[i] == 67) units[i] = (byte) 99;\n"
            "      units[i + 1] = (byte) ((int) units[i + 1] + 1); }\n"
            "    units[0] = (byte) h;\n"
            "    return (s + h - (int) units[0] + (int) units[2] * 7 + keys[7]); } }\n"
            "class Program { public static int Startup(string a) {\n"
            "  Board b = Board(); int s = b.Walk();\n"
            "  s = s + Text.Compare(\"abcdefgh\", \"abcdefgx\") * 10 + Text.Compare(\"abc\", \"ab\");\n"
            "  return (s - (int) (s / 250) * 250); } }\n",
            221),
};
// An element of a byte pointer is two bytes wide: At adds 6 units to reach byte 12 of the text,
// and Length reads int 2 at byte 8. In Walk, h grows to 71952, and storing it in units[0] keeps
// 6416, so h less that unit is 65536. With s = 115, 68 * 7 = 476 and keys[7] = 3, Walk returns
// 66130. The comparisons add -16 * 10 and 1, and 65971 reduced by 250 is 221. The minus row needs
// the old value of x and the later increment: -3 + 10 * 4 = 37.
TOVIC_END_TO_END_SUITE(PointerAndCastPrograms, PointerCases);

}  // namespace
