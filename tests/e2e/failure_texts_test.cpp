// What a failure says of its cause: an integer constant too large for 32 bits is refused as too
// large, at the constant.
#include "EndToEndCase.h"

namespace {

const KEndToEndCase LargeIntegers[] = {
    {"IntegerPast32Bits",
     "class Program\n{\n    public static int Startup(string a)\n    {\n        double big = 100000000000;\n"
     "        return (1);\n    }\n}\n",
     255,
     {"[Error] a.tovic (5, 22): Integer constant is too large"},
     {"[Ошибка] a.tovic (5, 22): Слишком большая целочисленная константа"}},
    {"IntegerJustPast32Bits",
     "class Program { public static int Startup(string a) { int x = 4294967296; return (x); } }\n", 255,
     {"[Error] a.tovic (1, 63): Integer constant is too large"},
     {"[Ошибка] a.tovic (1, 63): Слишком большая целочисленная константа"}},
    // Up to 4294967295 a constant still wraps to 32 bits.
    Returns("IntegerAt32BitsWraps",
            "class Program { public static int Startup(string a) { int x = 4294967295; int y = 2147483648;\n"
            "  return (x == -1 && y == -2147483647 - 1 ? 7 : 0); } }\n",
            7),
};
TOVIC_END_TO_END_SUITE(LargeIntegerConstants, LargeIntegers);

}  // namespace
