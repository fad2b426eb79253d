// Assignments in whole programs, compiled and run by `tovic -Run`: chains, the counts of references
// in variables and struct fields, values taken out of objects that the assignment frees, and
// properties written through their accessors.
#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

// Runs `source` and checks that it compiled and that its start procedure returned `result`.
void ExpectResult(const std::string &source, int result) {
    KTempDirectory dir;
    dir.Write("a.tovic", source);
    const KProcessResult run = RunTovic(dir, {"-NoShowVer", "-EnglishMessages", "-Run", "a.tovic"});
    EXPECT_TRUE(IsSuccessfulCompile(run.Out, true, result)) << run.Out;
    EXPECT_EQ(run.ExitCode, result & 0xFF);
    EXPECT_EQ(run.Err, "");
}

// Every Box counts its destruction.
const char *const Boxes = "class Box { public int v; ~Box() { Program.freed = Program.freed + 1; } }\n"
                          "struct Pair { public Box a; public int k; }\n";

TEST(AssignmentPrograms, AChainAssignsEveryVariable) {
    ExpectResult("class Program { public static int Startup(string args) {\n"
                 "  int i; int j; int k;\n"
                 "  i = j = k = 3;\n"
                 "  return (i + j + k * 10);\n"
                 "} }\n",
                 36);
}

// Assigning a reference or a struct to itself, or the same value twice, destroys nothing; at the
// end of the block each Box goes once: 0 destroyed inside, 2 after it.
TEST(AssignmentPrograms, ReferencesAreCountedAcrossCopies) {
    ExpectResult(std::string(Boxes) +
                     "class Program {\n"
                     "  public static int freed;\n"
                     "  public static int Startup(string args) {\n"
                     "    int during;\n"
                     "    {\n"
                     "      Pair p; Pair q; Box x;\n"
                     "      x = Box(); p.a = Box(); p.k = 1;\n"
                     "      p = p; q = p; q = p; x = x;\n"
                     "      during = freed;\n"
                     "    }\n"
                     "    return (during * 10 + freed);\n"
                     "  }\n"
                     "}\n",
                     2);
}

// s = s.b.inner: the Holder only s.b keeps alive goes with s's old value, after inner's value was
// taken out of it.
TEST(AssignmentPrograms, AValueIsTakenOutOfTheObjectTheAssignmentFrees) {
    ExpectResult("struct S { public Holder b; public int n; }\n"
                 "class Holder { public S inner; ~Holder() { Program.freed = Program.freed + 1; } }\n"
                 "class Program {\n"
                 "  public static int freed;\n"
                 "  public static int Startup(string args) {\n"
                 "    S s;\n"
                 "    s.b = Holder();\n"
                 "    s.b.inner.n = 42;\n"
                 "    s = s.b.inner;\n"
                 "    return (s.n + freed * 100);\n"
                 "  }\n"
                 "}\n",
                 142);
}

// An instance and a static property written through their write accessors; y = o.P = 5 reads back
// the value given to the accessor.
TEST(AssignmentPrograms, PropertiesAreWrittenThroughTheirAccessors) {
    ExpectResult("class O {\n"
                 "  public int last;\n"
                 "  public int P { read { return (last + 1); } write { last = value * 2; } }\n"
                 "  public static int total;\n"
                 "  public static int T { write { total = value + 100; } }\n"
                 "}\n"
                 "class Program { public static int Startup(string args) {\n"
                 "  O o; int y;\n"
                 "  o = O();\n"
                 "  o.P = 21;\n"
                 "  y = o.P = 5;\n"
                 "  O.T = 1;\n"
                 "  return (o.last * 10000 + y * 1000 + O.total);\n"
                 "} }\n",
                 105101);
}

}  // namespace
