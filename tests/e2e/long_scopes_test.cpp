// Scopes that hold many names, past the length from which their lookups read an index instead of
// walking: every name still finds its first declaration (in its own block, among the items of its
// enum, among the parameters), every duplicate is reported at the same two places, and every use of
// a generic with the same arguments names the same instance.
#include <string>

#include "EndToEndCase.h"

namespace {

// "<prefix><first><suffix>" .. "<prefix><count - 1><suffix>", with `last` instead of the last suffix.
std::string Numbered(const std::string &prefix, int first, int count, const std::string &suffix,
                     const std::string &last) {
    std::string text;
    for (int i = first; i < count; ++i) text += prefix + std::to_string(i) + (i + 1 < count ? suffix : last);
    return text;
}

const std::string Start = "class Program\n{\n    public static int Startup(string a)\n    {\n";
const std::string End = "    }\n}\n";

// Items A0 = 5, A1 .. A23 on lines 3 to 26, then `more`.
std::string LongEnum(const std::string &more) {
    return "enum E\n{\n    A0 = 5,\n" + Numbered("    A", 1, 24, ",\n", "") + more + "\n}\n";
}

// Locals v0 = 0 .. v23 = 23 on lines 5 to 28 of the start procedure, then `more`.
std::string LongLocals(const std::string &more) {
    std::string text = Start;
    for (int i = 0; i < 24; ++i) text += "        int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return text + more + End;
}

// A static method F with the parameters p0 .. p23, one a line from line 4, then `more`.
std::string LongParameters(const std::string &more, const std::string &body) {
    return "class K\n{\n    public static int F(\n" + Numbered("        int p", 0, 24, ",\n", more + ")\n") +
           "    {\n" + body + "    }\n}\n";
}

const std::string EnumItems = LongEnum("") + Start + "        return ((int) E.A17 + (int) E.A3);\n" + End;
const std::string EnumItemTwice = LongEnum(",\n    A9");
const std::string EnumValueTwice = LongEnum(",\n    B = 11");

// Ten sibling blocks each declare i and w after the body's locals, the body declares i after them,
// and a nested block reads the body's locals through its own and its block's.
const std::string BlockLocals = LongLocals(
    "        int s = 0;\n"
    "        int k;\n"
    "        for (k = 0; k < 10; k++) { int i = k; int w = 2; s = s + i * w; }\n" +
    Numbered("        { int i = ", 0, 10, "; int w = v3; s = s + i + w; }\n", "; int w = v3; s = s + i + w; }\n") +
    "        int i = 100;\n"
    "        { int j = v17; { int m = j + v23 + i; s = s + m; } }\n"
    "        return (s);\n");
const std::string LocalTwiceInANestedBlock = LongLocals("        { { int v13 = 1; } }\n        return (0);\n");

const std::string Parameters = LongParameters("", "        return (p0 + p17 * 2 + p23);\n") + Start +
                               "        return (K.F(" + Numbered("", 0, 24, ", ", "") + "));\n" + End;
const std::string ParameterTwice = LongParameters(",\n        int p6", "        return (0);\n");
const std::string LocalNamedLikeAParameter = LongParameters("", "        int p19 = 1;\n        return (0);\n");

// The generic's method has many locals, read in each instance from the instance's own copy of them.
const std::string GenericLocals = "class G<T>\n{\n    public int Sum(int n)\n    {\n" +
                                  Numbered("        int v", 0, 20, " = n;\n", " = n;\n") +
                                  "        return (v19 + v3 + v0);\n    }\n}\n" + Start +
                                  "        G<int> g = G<int>();\n        G<string> h = G<string>();\n"
                                  "        return (g.Sum(4) + h.Sum(10));\n" +
                                  End;

// Twenty instances, each with its own static field; the same arguments name the same instance.
const std::string Instances = "class G<T>\n{\n    public static int count;\n}\n" +
                              Numbered("class K", 0, 20, " { }\n", " { }\n") + Start +
                              Numbered("        G<K", 0, 20, ">.count = 1;\n", ">.count = 1;\n") +
                              "        G<K7>.count = G<K7>.count + 10;\n        G<K12>.count = G<K7>.count + 30;\n"
                              "        return (G<K7>.count * 100 + G<K12>.count + G<K19>.count);\n" +
                              End;

const KEndToEndCase Cases[] = {
    Returns("ItemsOfALongEnum", EnumItems.c_str(), 30),
    {"ItemTwiceInALongEnum",
     EnumItemTwice.c_str(),
     255,
     {"[Error] a.tovic (27, 5): Cannot declare enum item 'A9', enum item is already declared ",
      "[Info] a.tovic (12, 5): Previous enum item name 'A9'"},
     {"[Ошибка] a.tovic (27, 5): Нельзя объявить элемент перечисления 'A9', уже существует элемент перечисления с "
      "таким именем",
      "[Инфо] a.tovic (12, 5): Предыдущий элемент перечисления c именем 'A9'"}},
    {"ValueTwiceInALongEnum",
     EnumValueTwice.c_str(),
     255,
     {"[Error] a.tovic (27, 9): Значение '11' уже используется для имени 'A6'"}},
    Returns("LocalsOfManyBlocks", BlockLocals.c_str(), 305),
    {"LocalTwiceInANestedBlockOfALongRoutine",
     LocalTwiceInANestedBlock.c_str(),
     255,
     {"[Error] a.tovic (29, 17): The variable name 'v13' is already declared",
      "[Info] a.tovic (18, 13): Previous variable name 'v13'"},
     {"[Ошибка] a.tovic (29, 17): Переменная с именем 'v13' уже объявлена",
      "[Инфо] a.tovic (18, 13): Предыдущая переменная с именем 'v13'"}},
    Returns("LongParameterList", Parameters.c_str(), 57),
    {"ParameterTwiceInALongList",
     ParameterTwice.c_str(),
     255,
     {"[Error] a.tovic (28, 13): Parameter name 'p6' is already declared",
      "[Info] a.tovic (10, 13): Previous параметр name 'p6'"},
     {"[Ошибка] a.tovic (28, 13): Параметр с именем 'p6' уже объявлен",
      "[Инфо] a.tovic (10, 13): Предыдущий параметр c именем 'p6'"}},
    {"LocalNamedLikeOneOfManyParameters",
     LocalNamedLikeAParameter.c_str(),
     255,
     {"[Error] a.tovic (29, 13): Parameter name 'p19' is already declared",
      "[Info] a.tovic (23, 13): Previous параметр name 'p19'"},
     {"[Ошибка] a.tovic (29, 13): Параметр с именем 'p19' уже объявлен",
      "[Инфо] a.tovic (23, 13): Предыдущий параметр c именем 'p19'"}},
    Returns("LocalsOfAGenericMethodInEachInstance", GenericLocals.c_str(), 42),
    Returns("InstancesFoundByTheirArguments", Instances.c_str(), 1142),
};
TOVIC_END_TO_END_SUITE(LongScopes, Cases);

}  // namespace
