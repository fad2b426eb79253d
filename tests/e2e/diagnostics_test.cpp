// Sources with an error: every kind of compile message prints exactly, with its place, in English
// and in Russian, and the compile exits 255 and leaves no image.
#include <string>

#include "EndToEndCase.h"

namespace {

// Concatenates count copies of part, so the deeply nested sources below need not be spelled out:
// Repeated("G<", 33) gives 66 characters. A count of zero or less gives an empty text, because the
// loop body then does not run.
std::string Repeated(const std::string &part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

const KEndToEndCase Declarations[] = {
    {"DuplicateField", "class K\n{\n    int x;\n    int x;\n}\n", 255,
     {"[Error] a.tovic (4, 9): Cannot declare field 'x', field is already declared ",
      "[Info] a.tovic (3, 9): Previous field name 'x'"},
     {"[Ошибка] a.tovic (4, 9): Нельзя объявить поле 'x', уже существует поле с таким именем",
      "[Инфо] a.tovic (3, 9): Предыдущий поле c именем 'x'"}},
    {"MissingSemicolon", "class K\n{\n    int x\n}\n", 255,
     {"[Error] a.tovic (4, 1): '( = , ; {' is expected"},
     {"[Ошибка] a.tovic (4, 1): Ожидается '( = , ; {'"}},
    {"UnfinishedString", "class K\n{\n    string s = \"abc;\n}\n", 255,
     {"[Error] a.tovic (5, 1): A string constant is not finished"},
     {"[Ошибка] a.tovic (5, 1): Строковая константа не окончена"}},
    {"VirtualLibraryMethod", "class K\n{\n    public virtual int F() library \"m\" method \"f\";\n}\n", 255,
     {"[Error] a.tovic (3, 24): Виртуальный метод 'int K.F()' не может быть реализован в библиотеке в данной версии "
      "компилятора, запросите у разработчиков такую функциональность"}},
    // A library is a file beside the program: a name with a directory is reported at its opening quote.
    {"LibraryNameWithADirectory",
     "class K\n{\n    public static int F() library \"../../elsewhere/evil\" method \"f\";\n}\n", 255,
     {"[Error] a.tovic (3, 35): The name of library '../../elsewhere/evil' must be a file name without a directory"},
     {"[Ошибка] a.tovic (3, 35): Имя библиотеки '../../elsewhere/evil' должно быть именем файла без каталога"}},
};
// None of these sources has a Startup method, yet no line about a missing starting point is
// expected beside the declaration's own messages. That message has its own table, StartProcedures.
TOVIC_END_TO_END_SUITE(DeclarationErrors, Declarations);

const KEndToEndCase PassOne[] = {
    {"UnknownType", "class K\n{\n    Foo f;\n}\n", 255,
     {"[Error] a.tovic (3, 5): Unknown type 'Foo'"},
     {"[Ошибка] a.tovic (3, 5): Неизвестный тип 'Foo'"}},
    {"UnknownTypeWithRun", "class K\n{\n    Foo f;\n}\n", 255,
     {"[Error] a.tovic (3, 5): Unknown type 'Foo'"},
     {"[Ошибка] a.tovic (3, 5): Неизвестный тип 'Foo'"},
     KRun::Program},
    {"InheritanceCycle", "class A : B { }\nclass B : A { }\n", 255,
     {"[Error] a.tovic (2, 11): Циклическая зависимость включающая классы 'A' и 'B' (A, B)"}},
    {"DuplicateMethod", "class K\n{\n    public F(int a) { }\n    public F(int b) { }\n}\n", 255,
     {"[Error] a.tovic (3, 12): 'K.F(целочисленное)' already exists", "[Info] a.tovic (4, 12): 'K.F(целочисленное)'"},
     {"[Ошибка] a.tovic (3, 12): 'K.F(целочисленное)' уже существует",
      "[Инфо] a.tovic (4, 12): 'K.F(целочисленное)'"}},
};
// RunsAProgram in both_loops_test.cpp tests the first English line as well as the run kind.
// UnknownTypeWithRun asks for a run, but its first line begins with [Error], so the check rejects
// it and no image is looked for.
TOVIC_END_TO_END_SUITE(PassOneErrors, PassOne);

// Both messages concern the whole program, so they stand at the end of the text and not at a class
// or method. Each source ends with a line break: the one-line source is reported at (2, 1) and the
// two-line source at (3, 1). Adding a line to a source moves the expected place with it.
const KEndToEndCase StartProcedures[] = {
    {"NoStartProcedure", "class K { }\n", 255,
     {"[Error] a.tovic (2, 1): There is no starting point"},
     {"[Ошибка] a.tovic (2, 1): Отсутствует точка старта"}},
    {"TwoStartProcedures",
     "class A { public static int Startup(string a) { } }\nclass B { public static int Startup(string a) { } }\n", 255,
     {"[Error] a.tovic (3, 1): More than one possible starting procedures 'целочисленное A.Startup(строка)', "
      "'целочисленное B.Startup(строка)'"},
     {"[Ошибка] a.tovic (3, 1): Более одной точки возможного старта - процедуры 'целочисленное A.Startup(строка)', "
      "'целочисленное B.Startup(строка)'"}},
};
TOVIC_END_TO_END_SUITE(StartProcedureErrors, StartProcedures);

// Messages of pass 2: expressions and calls in the program's routines.
const KEndToEndCase Expressions[] = {
    {"AmbiguousCall",
     "class Program\n{\n    static F(double d) { }\n    static F(string s) { }\n"
     "    public static int Startup(string a)\n    {\n        F(5);\n    }\n}\n",
     255,
     {"[Error] a.tovic (7, 10): Неоднозначность, для вызова одинаково подходят методы 'Program.F(вещественное)' и "
      "'Program.F(строка)'"},
     {}},
    {"NullForARefParameter",
     "class Box { }\nclass Program\n{\n    static H(ref Box b) { }\n"
     "    public static int Startup(string a)\n    {\n        H(null);\n    }\n}\n",
     255, {"[Error] a.tovic (7, 10): Не найден метод 'H' с совместимыми параметрами в классе 'Program'"}, {},
     KRun::CompileOnly},
    {"NoCompatibleMethod",
     "class Program\n{\n    static F(int a) { }\n    public static int Startup(string a)\n    {\n        F(\"x\");\n"
     "    }\n}\n",
     255, {"[Error] a.tovic (6, 10): Не найден метод 'F' с совместимыми параметрами в классе 'Program'"}, {},
     KRun::CompileOnly},
    {"PrivateMethod",
     "class A\n{\n    private M() { }\n}\nclass B\n{\n    static G(A x)\n    {\n        x.M();\n    }\n"
     "    public static int Startup(string a) { }\n}\n",
     255,
     {"[Error] a.tovic (9, 11): Закрытый метод класса недоступен 'A.M()'",
      "[Info] a.tovic (3, 13): Метод класса объявлен закрытым 'A.M()'"},
     {}},
    {"PrivateMethodOfADerivedClass",
     "class Shape\n{\n    public Area(Circle c) { c.R(); }\n}\nclass Circle : Shape\n{\n    private int R() { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255,
     {"[Error] a.tovic (3, 31): Закрытый метод класса недоступен 'целочисленное Circle.R()'",
      "[Info] a.tovic (7, 17): Метод класса объявлен закрытым 'целочисленное Circle.R()'"},
     {}},
    {"RefOnALiteral",
     "class Program\n{\n    static F(ref int x) { }\n    public static int Startup(string a)\n    {\n        F(ref 5);\n"
     "    }\n}\n",
     255, {"[Error] a.tovic (6, 15): Модификатор 'ref' применим только для переменных или полей"},
     {"[Ошибка] a.tovic (6, 15): Модификатор 'ссылка' применим только для переменных или полей"}, KRun::CompileOnly},
    {"ThisInAStaticMethod",
     "class K\n{\n    static int F(string s) { this.x; }\n    int x;\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255, {"[Error] a.tovic (3, 30): В статическом методе обращение к ключевому слову 'this' недопустимо"},
     {"[Ошибка] a.tovic (3, 30): В статическом методе обращение к ключевому слову 'контекст' недопустимо"},
     KRun::CompileOnly},
    {"DroppedValue", "class Program\n{\n    public static int Startup(string a)\n    {\n        5;\n    }\n}\n", 255,
     {"[Error] a.tovic (5, 9): Expected assignment, increment, decrement, method call or constructor call"},
     {"[Ошибка] a.tovic (5, 9): Ожидается присвоение, инкремент, декремент, вызов метода или вызов конструктора "
      "объекта"},
     KRun::CompileOnly},
    {"ClassAsAValue",
     "class Foo { }\nclass Program\n{\n    public static int Startup(string a)\n    {\n        Foo + 1;\n    }\n}\n",
     255, {"[Error] a.tovic (6, 9): Недопустимое использование класса 'Foo'"}, {}},
    {"ConditionNotBool",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        if (5) { }\n    }\n}\n", 255,
     {"[Error] a.tovic (5, 13): Для условия необходимо выражение возвращающее логический тип"}, {},
     KRun::CompileOnly},
    // Pointer stars after a name that is no type: read as the cast `(a*)`, but no type is named.
    {"PointerStarsAfterAValue",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        int x = 3;\n"
     "        int r = (x*) - 1;\n        return (r);\n    }\n}\n",
     255, {"[Error] a.tovic (6, 18): Error in expression"}, {"[Ошибка] a.tovic (6, 18): Ошибка в выражении"}},
};
// The columns show which token each check blames. A call with no fitting method, or with several,
// is reported at its opening parenthesis: in F(5) after eight spaces, F is column 9 and the
// parenthesis column 10. A private method is reported at its name after the dot, so x.M() gives
// 11, and a wrong ref at its operand, so F(ref 5) gives 15. AmbiguousCall relies on an int fitting
// both a double and a string parameter. Russian messages also translate the keywords they quote,
// as with 'ref' and 'this', while type names such as 'целочисленное' stay Russian in the English
// lines.
TOVIC_END_TO_END_SUITE(ExpressionErrors, Expressions);

// A message about a string constant names the constant's opening quote.
const KEndToEndCase StringConstants[] = {
    {"StringInitialisesAnInt",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        int x = \"five\";\n    }\n}\n", 255,
     {"[Error] a.tovic (5, 17): Нельзя выполнить неявное приведение типа 'строка' к типу 'целочисленное'"}, {}},
    {"StringReturnedAsAnInt",
     "class Program\n{\n    static int F() { return (\"x\"); }\n    public static int Startup(string a) { }\n}\n",
     255, {"[Error] a.tovic (3, 30): Нельзя выполнить неявное приведение типа 'строка' к типу 'целочисленное'"}, {}},
    {"StringAssignedToADouble",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        double d = 1.5;\n        d = \"z\";\n"
     "    }\n}\n",
     255, {"[Error] a.tovic (6, 13): Нельзя выполнить неявное приведение типа 'строка' к типу 'вещественное'"}, {}},
    {"StringLeftOfAnAssignment",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        \"a\" = \"b\";\n    }\n}\n", 255,
     {"[Error] a.tovic (5, 9): Константа недопустима слева от оператора '='"}, {}},
    {"StringAsACondition",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        if (\"x\") { }\n    }\n}\n", 255,
     {"[Error] a.tovic (5, 13): Для условия необходимо выражение возвращающее логический тип"}, {}},
};
// A place taken after the constant had been read would fail here: "five" opens at column 17 and
// closes at column 22, and 17 is expected. StringAsACondition expects the same column 13 as
// ConditionNotBool, where a number stands in the same position, and StringLeftOfAnAssignment names
// the constant at column 9, not the '=' its message mentions.
TOVIC_END_TO_END_SUITE(StringConstantErrors, StringConstants);

// The limits of nesting: 300 blocks pass the 256 levels of the parsers, and a generic class named
// 33 times around int passes the depth of generic arguments.
const std::string NestedBlocks = "class Program\n{\n    public static int Startup(string a)\n    {\n" +
                                 Repeated("{", 300) + Repeated("}", 300) + "\n    }\n}\n";
const std::string NestedGenerics = "class G<T> { }\nclass K { " + Repeated("G<", 33) + "int" + Repeated(">", 33) +
                                   " x; }\nclass Program { public static int Startup(string a) { } }\n";
const KEndToEndCase Nesting[] = {
    {"BlocksNestedTooDeeply", NestedBlocks.c_str(), 255,
     {"[Error] a.tovic (5, 255): Constructs are nested too deeply (at most 256 levels)"},
     {"[Ошибка] a.tovic (5, 255): Слишком глубокая вложенность конструкций (допускается не более 256 уровней)"}},
    {"GenericArgumentsNestedTooDeeply", NestedGenerics.c_str(), 255,
     {"[Error] a.tovic (2, 12): The parameters of generic class 'G<T>' are nested too deeply"},
     {"[Ошибка] a.tovic (2, 12): Слишком глубокая вложенность параметров объекта обобщённого класса 'G<T>'"}},
};
// Each source goes on nesting past the reported place, yet a single message is expected: the
// levels that follow must not be reported again.
TOVIC_END_TO_END_SUITE(NestingErrors, Nesting);

// The rules of operator and cast declarations, checked when pass 2 reaches their class. A cast
// between a class and its parent, and one declared in both classes, is reported without a place.
const KEndToEndCase Operators[] = {
    {"CastToItsOwnClass",
     "class K\n{\n    public static K operator(K a) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255,
     {"[Error] a.tovic (3, 32): Только параметр или только возвращаемое значение оператора приведения должно быть "
      "типа 'K'"},
     {}},
    {"CastWithoutItsClass",
     "class K\n{\n    public static double operator(int a) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255, {"[Error] a.tovic (3, 39): Возвращаемое значение или параметр оператора приведения должен быть типа 'K'"},
     {}},
    {"CastFromParentToDerived",
     "class P { }\nclass K : P\n{\n    public static K operator(P a) { }\n    public static P operator(K a) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255, {"[Error] Нельзя создать оператор приведения родительского класса 'P' к классу наследнику 'K'"}, {},
     KRun::CompileOnly},
    {"UnaryOperatorOfAnotherClass",
     "class K\n{\n    public static K operator -(int a) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255, {"[Error] a.tovic (3, 36): Параметр перегруженного оператора должен быть типа 'K'"}, {},
     KRun::CompileOnly},
    {"BinaryOperatorOfOtherClasses",
     "class K\n{\n    public static int operator +(int a, int b) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255, {"[Error] a.tovic (3, 38): Хотя бы один параметр перегруженного оператора должен быть типа 'K'"}, {},
     KRun::CompileOnly},
    {"CastDeclaredInBothClasses",
     "class A\n{\n    public static B operator(A a) { }\n}\nclass B\n{\n    public static B explicit operator(A a) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255, {"[Error] Дубликат перегруженного оператора B.operator B(A)", "[Info] Перегруженный оператор A.operator B(A)"},
     {"[Ошибка] Дубликат перегруженного оператора B.оператор B(A)", "[Инфо] Перегруженный оператор A.оператор B(A)"},
     KRun::CompileOnly},
    {"OperatorDeclaredInBothClasses",
     "class A\n{\n    public static int operator +(A a, B b) { }\n}\nclass B\n{\n"
     "    public static int operator +(A a, B b) { }\n}\n"
     "class Program { public static int Startup(string a) { } }\n",
     255,
     {"[Error] a.tovic (7, 32): Дубликат перегруженного оператора целочисленное B.operator +(A, B)",
      "[Info] a.tovic (3, 32): Перегруженный оператор целочисленное A.operator +(A, B)"},
     {"[Ошибка] a.tovic (7, 32): Дубликат перегруженного оператора целочисленное B.оператор +(A, B)",
      "[Инфо] a.tovic (3, 32): Перегруженный оператор целочисленное A.оператор +(A, B)"},
     KRun::CompileOnly},
};
// Where a parameter's type breaks the rule, the place is the first parameter's name, not its type:
// in "operator(K a)" of CastToItsOwnClass the K is at column 30 and the a at 32. A duplicate
// operator is reported at its sign, in the later class as the error and in the earlier one as the
// info. CastDeclaredInBothClasses shows that explicit does not make a cast a different one: A
// declares it without the word, B with it, and they still clash. CastFromParentToDerived declares
// both directions, but one message is expected, for the direction from P to K.
TOVIC_END_TO_END_SUITE(OperatorDeclarationErrors, Operators);

}  // namespace
