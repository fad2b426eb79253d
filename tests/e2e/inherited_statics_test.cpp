// Static fields inherited through a second parent, more than one level down: a derived class's copy
// of each is its declaring class's slot, whether named unqualified in the class or through any
// class below the declaring one, for ordinary classes and for generic instances, in both keyword
// languages. Each program writes distinct values and reads them back through other names.
#include "EndToEndCase.h"

namespace {

const KEndToEndCase InheritedStatics[] = {
    // D.x is X.x: A.s, behind C's second parent, takes no second slot among D's copies.
    Returns("StaticOfASecondParentBesideANestedSecondParent",
            "class A { public static int s; }\n"
            "class B { }\n"
            "class C : B, A { }\n"
            "class X { public static int x; }\n"
            "class D : C, X { public static int d; }\n"
            "class Program { public static int Startup(string args) {\n"
            "  A.s = 1; X.x = 2; D.x = 7; return (A.s * 100 + X.x * 10 + D.x); } }\n",
            177),
    Returns("RussianStaticOfASecondParentBesideANestedSecondParent",
            "класс Альфа { открытые статические целочисленное с; }\n"
            "класс Бета { }\n"
            "класс Гамма : Бета, Альфа { }\n"
            "класс Икс { открытые статические целочисленное х; }\n"
            "класс Дельта : Гамма, Икс { открытые статические целочисленное д; }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка аргументы) {\n"
            "  Альфа.с = 1; Икс.х = 2; Дельта.х = 7; возврат (Альфа.с * 100 + Икс.х * 10 + Дельта.х); } }\n",
            177),
    // D has no static field of its own: its list holds A.s alone.
    Returns("StaticOfASecondParentTwoLevelsDown",
            "class A { public static int s; }\n"
            "class B { }\n"
            "class C : B, A { }\n"
            "class D : C { }\n"
            "class Program { public static int Startup(string args) {\n"
            "  D.s = 5; A.s = A.s + 1; return (D.s * 10 + C.s); } }\n",
            66),
    Returns("RussianStaticOfASecondParentTwoLevelsDown",
            "класс Альфа { открытые статические целочисленное с; }\n"
            "класс Бета { }\n"
            "класс Гамма : Бета, Альфа { }\n"
            "класс Дельта : Гамма { }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка аргументы) {\n"
            "  Дельта.с = 5; Альфа.с = Альфа.с + 1; возврат (Дельта.с * 10 + Гамма.с); } }\n",
            66),
    // Each instance of H has its own h; the statics of Other and Base are shared by all.
    Returns("StaticsOfTwoParentsOfAGenericParent",
            "class Other { public static int o; }\n"
            "class Base { public static int b; }\n"
            "class H<T> : Other, Base { public static int h; }\n"
            "class J<T> : H<T> { }\n"
            "class Program { public static int Startup(string args) {\n"
            "  J<int>.h = 6; J<string>.h = 4; J<int>.b = 2; J<string>.o = 3;\n"
            "  return (H<int>.h * 1000 + H<string>.h * 100 + Base.b * 10 + Other.o); } }\n",
            6423),
    Returns("RussianStaticsOfTwoParentsOfAGenericParent",
            "класс Другой { открытые статические целочисленное о; }\n"
            "класс Основа { открытые статические целочисленное б; }\n"
            "класс Н<Т> : Другой, Основа { открытые статические целочисленное н; }\n"
            "класс П<Т> : Н<Т> { }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка аргументы) {\n"
            "  П<целочисленное>.н = 6; П<строка>.н = 4; П<целочисленное>.б = 2; П<строка>.о = 3;\n"
            "  возврат (Н<целочисленное>.н * 1000 + Н<строка>.н * 100 + Основа.б * 10 + Другой.о); } }\n",
            6423),
    // Every line of D : C, X, Y with C : B, A: written unqualified in D and read through the declaring
    // classes, then written through D and read unqualified in D.
    Returns("StaticsOfEveryLineOfThreeLevels",
            "class A { public static int a; }\n"
            "class B { public static int b; }\n"
            "class C : B, A { public static int c; }\n"
            "class X { public static int x; }\n"
            "class Y { public static int y; }\n"
            "class D : C, X, Y { public static int d;\n"
            "  public static int Set() { a = 1; b = 2; c = 3; x = 4; y = 5; d = 6; return (0); }\n"
            "  public static int Read() { return (a * 100000 + b * 10000 + c * 1000 + x * 100 + y * 10 + d); } }\n"
            "class Program { public static int Startup(string args) {\n"
            "  D.Set();\n"
            "  int first = A.a * 100000 + B.b * 10000 + C.c * 1000 + X.x * 100 + Y.y * 10 + D.d;\n"
            "  if (first != 123456) return (first);\n"
            "  D.a = 7; D.b = 8; D.c = 9; D.x = 3; D.y = 4; D.d = 5;\n"
            "  return (D.Read()); } }\n",
            789345),
    Returns("RussianStaticsOfEveryLineOfThreeLevels",
            "класс Альфа { открытые статические целочисленное а; }\n"
            "класс Бета { открытые статические целочисленное б; }\n"
            "класс Гамма : Бета, Альфа { открытые статические целочисленное в; }\n"
            "класс Икс { открытые статические целочисленное х; }\n"
            "класс Игрек { открытые статические целочисленное у; }\n"
            "класс Дельта : Гамма, Икс, Игрек { открытые статические целочисленное д;\n"
            "  открытые статические целочисленное Задать() { а = 1; б = 2; в = 3; х = 4; у = 5; д = 6; возврат (0); }\n"
            "  открытые статические целочисленное Прочесть() {\n"
            "    возврат (а * 100000 + б * 10000 + в * 1000 + х * 100 + у * 10 + д); } }\n"
            "класс Программа { открытые статические целочисленное СтартПрограммы(строка аргументы) {\n"
            "  Дельта.Задать();\n"
            "  целочисленное первое = Альфа.а * 100000 + Бета.б * 10000 + Гамма.в * 1000\n"
            "    + Икс.х * 100 + Игрек.у * 10 + Дельта.д;\n"
            "  если (первое != 123456) возврат (первое);\n"
            "  Дельта.а = 7; Дельта.б = 8; Дельта.в = 9; Дельта.х = 3; Дельта.у = 4; Дельта.д = 5;\n"
            "  возврат (Дельта.Прочесть()); } }\n",
            789345),
};
TOVIC_END_TO_END_SUITE(InheritedStaticPrograms, InheritedStatics);

}  // namespace
