// A property or indexer of an object that an operator yields (a call's result, a property's or an
// indexer's result, a cast, a conditional): a null object raises ExceptionNoObject before the
// accessor is called, as a method call on it does, whether or not the accessor reads `this`; a live
// object's accessor reads and writes its value. Every program runs through both loops as well
// (both_loops_test.cpp).
#include "EndToEndCase.h"

namespace {

// Arr's accessors read and write its field; Five ignores `this`. Holder yields its Arr through a
// method, a property and an indexer; Program.Make yields Program.made.
#define TOVIC_NULL_RESULT_CLASSES                                                                                      \
    "class Arr {\n"                                                                                                    \
    "  public int length;\n"                                                                                           \
    "  public int Len { read { return (length); } write { length = value; } }\n"                                       \
    "  public int operator [int i] { read { return (length * 10 + i); } write { length = value - i; } }\n"             \
    "  public int Five { read { return (5); } }\n"                                                                     \
    "}\n"                                                                                                              \
    "class Holder {\n"                                                                                                 \
    "  public Arr a1;\n"                                                                                               \
    "  public Arr P { read { return (a1); } }\n"                                                                       \
    "  public Arr Get() { return (a1); }\n"                                                                            \
    "  public Arr operator [int i] { read { return (a1); } }\n"                                                        \
    "}\n"
#define TOVIC_NULL_RESULT_PROGRAM                                                                                      \
    "class Program {\n"                                                                                                \
    "  static Arr made;\n"                                                                                             \
    "  static Arr Make() { return (made); }\n"                                                                         \
    "  public static int Startup(string args) {\n"                                                                     \
    "    int r = 0; Holder s = Holder();\n"
// Each try adds its bit when the null object raises; then the object is made and the same forms
// read and write it.
#define TOVIC_CAUGHT(bit, statement) "    try { " statement " } exception (ExceptionNoObject e) { r = r + " #bit "; }\n"

const KEndToEndCase NullResults[] = {
    Returns("ACallsResult",
            TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM
            TOVIC_CAUGHT(1, "r = r + Make().Len;") TOVIC_CAUGHT(2, "Make().Len = 5;")
            TOVIC_CAUGHT(4, "r = r + Make()[1];") TOVIC_CAUGHT(8, "Make()[1] = 5;")
            TOVIC_CAUGHT(16, "r = r + s.Get().Len;") TOVIC_CAUGHT(32, "s.Get()[2] = 5;")
            "    made = Arr(); Make().Len = 3; r = r * 1000 + Make().Len * 100 + Make()[2];\n"
            "    Make()[1] = 8; return (r * 10 + made.length); } }\n",
            633327),
    Returns("APropertysResult",
            TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM
            TOVIC_CAUGHT(1, "r = r + s.P.Len;") TOVIC_CAUGHT(2, "s.P.Len = 5;")
            TOVIC_CAUGHT(4, "r = r + s.P[0];") TOVIC_CAUGHT(8, "s.P[0] = 5;")
            "    s.a1 = Arr(); s.P.Len = 4; r = r * 1000 + s.P.Len * 100 + s.P[3];\n"
            "    s.P[2] = 9; return (r * 10 + s.a1.length); } }\n",
            154437),
    Returns("AnIndexersResult",
            TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM
            TOVIC_CAUGHT(1, "r = r + s[1].Len;") TOVIC_CAUGHT(2, "s[1].Len = 5;")
            TOVIC_CAUGHT(4, "r = r + s[1][0];") TOVIC_CAUGHT(8, "s[1][2] = 9;")
            "    s.a1 = Arr(); s[0].Len = 2; r = r * 1000 + s[1].Len * 100 + s[1][4];\n"
            "    s[1][2] = 9; return (r * 10 + s.a1.length); } }\n",
            152247),
    Returns("ACastAndAConditional",
            TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM
            "    object o = null; bool f = true; Arr a = null; Arr b = Arr(); b.length = 6;\n"
            TOVIC_CAUGHT(1, "r = r + ((Arr) o).Len;") TOVIC_CAUGHT(2, "((Arr) o).Len = 5;")
            TOVIC_CAUGHT(4, "r = r + ((Arr) o)[1];") TOVIC_CAUGHT(8, "(f ? a : b).Len = 5;")
            TOVIC_CAUGHT(16, "r = r + (f ? a : b)[1];")
            "    o = b; f = false; r = r * 1000 + ((Arr) o).Len * 100 + (f ? a : b)[2];\n"
            "    (f ? a : b).Len = 7; return (r * 10 + ((Arr) o).length); } }\n",
            316627),
    // An accessor that never reads `this` raises on a null object all the same.
    Returns("AnAccessorThatIgnoresThis",
            TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM
            TOVIC_CAUGHT(1, "r = r + Make().Five;") TOVIC_CAUGHT(2, "r = r + s.P.Five;")
            "    made = Arr(); return (r * 10 + Make().Five); } }\n",
            35),
    // A member of a second base part: the null test comes before the reference moves to the part.
    Returns("AMemberOfASecondBasePart",
            "class A { public int x; }\n"
            "class B { public int y;\n"
            "  public int Y { read { return (y); } write { y = value; } }\n"
            "  public int operator [int i] { read { return (y + i); } } }\n"
            "class C : A, B { }\n"
            "class Program {\n"
            "  static C made;\n"
            "  static C Make() { return (made); }\n"
            "  public static int Startup(string args) {\n"
            "    int r = 0;\n"
            TOVIC_CAUGHT(1, "r = r + Make().Y;") TOVIC_CAUGHT(2, "Make().Y = 3;")
            TOVIC_CAUGHT(4, "r = r + Make()[1];")
            "    made = C(); Make().Y = 40; return (r * 1000 + Make().Y + Make()[2]); } }\n",
            7082),
    // Nobody catches it: the run ends with the exception's line.
    {"AReadNobodyCatches",
     TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM "    return (r + Make().Len); } }\n",
     255,
     {"[Unhandled exception] ExceptionNoObject"},
     {"[Необработанное исключение] ExceptionNoObject"},
     KRun::Program},
    {"AWriteNobodyCatches",
     TOVIC_NULL_RESULT_CLASSES TOVIC_NULL_RESULT_PROGRAM "    s.P[0] = 5; return (r); } }\n",
     255,
     {"[Unhandled exception] ExceptionNoObject"},
     {"[Необработанное исключение] ExceptionNoObject"},
     KRun::Program},
};
TOVIC_END_TO_END_SUITE(NullResultPrograms, NullResults);

#undef TOVIC_CAUGHT
#undef TOVIC_NULL_RESULT_PROGRAM
#undef TOVIC_NULL_RESULT_CLASSES

}  // namespace
