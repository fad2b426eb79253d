// What a failure says of its cause: an integer constant too large for 32 bits is refused as too
// large, at the constant; an exception that nobody handles and that carries no message is named by
// its class.
#include "EndToEndCase.h"

namespace {

// The first refused value is 4294967296, which is 2 to the power 32. The check looks at the
// constant alone, so 100000000000 is refused even when it initialises a double. Below the limit,
// 4294967295 becomes -1 and 2147483648 becomes the lowest int, which the source writes as
// -2147483647 - 1 to avoid a constant that would itself wrap.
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
// The wrapping case returns 7 when both comparisons hold and 0 otherwise, so a wrong wrap shows in
// the exit code.
TOVIC_END_TO_END_SUITE(LargeIntegerConstants, LargeIntegers);

// These programs compile and fail while running, with the same exit code 255 as a refused compile,
// so the printed line is what tells the two apart. Only the tag in brackets is translated; class
// names stay as they are. A message is printed in quotes, a class name without them.
// DivisionByZero divides two ints, and storing the result in a double does not prevent the
// exception.
const KEndToEndCase UnhandledExceptions[] = {
    {"DivisionByZero",
     "class Program { public static int Startup(string a) { int z = 0; double r = 5 / z; return (1); } }\n",
     255,
     {"[Unhandled exception] ExceptionDivideByZero"},
     {"[Необработанное исключение] ExceptionDivideByZero"},
     KRun::Program},
    {"NullObject",
     "class Box { public int v; }\n"
     "class Program { public static int Startup(string a) { Box b = null; return (b.v); } }\n",
     255,
     {"[Unhandled exception] ExceptionNoObject"},
     {"[Необработанное исключение] ExceptionNoObject"},
     KRun::Program},
    {"BadCast",
     "class A { }\nclass B { }\n"
     "class Program { public static int Startup(string a) { object o = A(); B b = (B) o; return (1); } }\n",
     255,
     {"[Unhandled exception] ExceptionInvalidCast"},
     {"[Необработанное исключение] ExceptionInvalidCast"},
     KRun::Program},
    {"ThrownExceptionWithoutMessage",
     "class Program { public static int Startup(string a) { throw (Exception()); } }\n", 255,
     {"[Unhandled exception] Exception"},
     {"[Необработанное исключение] Exception"},
     KRun::Program},
    {"OwnExceptionClassWithoutMessage",
     "class Overdraft : Exception { }\n"
     "class Program { public static int Startup(string a) { throw (Overdraft()); } }\n",
     255,
     {"[Unhandled exception] Overdraft"},
     {"[Необработанное исключение] Overdraft"},
     KRun::Program},
    // A message, when set, is what the line shows.
    {"ExceptionWithMessage",
     "class Overdraft : Exception { }\n"
     "class Program { public static int Startup(string a) {\n"
     "  Overdraft e = Overdraft(); e.Message = \"short by 5\"; throw (e); } }\n",
     255,
     {"[Unhandled exception] 'short by 5'"},
     {"[Необработанное исключение] 'short by 5'"},
     KRun::Program},
};
// Their first line does not begin with [Error] and they ask for a run, so RunsAProgram in
// both_loops_test.cpp accepts such cases: both loops must then end with 255 too.
TOVIC_END_TO_END_SUITE(UnhandledExceptionTexts, UnhandledExceptions);

}  // namespace
