// Programs compiled by the built `tovic` and run inside the test process, with freed heap blocks
// poisoned: a block released too early is overwritten before a later read, and a release missed
// on any path (a loop left by break or continue, a local of every round, a struct temporary whose
// string an exception passes) leaves a live block.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EmbeddedObjectLifetimes.h"
#include "EndToEndCase.h"
#include "RunHarness.h"
#include "support/TovicProcess.h"
#include "vm/Cage.h"
#include "vm/Heap.h"

namespace {

using KHeapCase = KReturningProgram;

// Each row gives a test name, a whole program and the number its Startup returns. In the loop row,
// rounds 0, 1, 2, 4, 5 and 6 reach the increment, 3 is skipped by continue and 7 breaks, so n is
// 6. The struct rows build "held" + i at run time, so a struct passed by an exception still owns a
// string to release. The null-object row adds 4 and then 5: only 9 proves that both handlers ran,
// the second with an int argument lying before the struct.
const KHeapCase HeapCases[] = {
    {"StringLocalsOfALoopLeftByContinueAndBreak",
     "class Program { public static int Startup(string a) {\n"
     "  int n = 0; int i;\n"
     "  for (i = 0; i < 10; i = i + 1) { string s = \"x\" + i; if (i == 3) continue; if (i == 7) break; n = n + 1; }\n"
     "  return (n); } }\n",
     6},
    {"ObjectsMadeInEachRoundAreDestroyed",
     "class Box { public static int Count; ~Box() { Count = Count + 1; } }\n"
     "class Program { public static int Startup(string a) {\n"
     "  int i; for (i = 0; i < 3; i = i + 1) { Box b = Box(); } return (Box.Count); } }\n",
     3},
    {"AThrownObjectAndTheLocalsItPassesAreReleased",
     "class Program { public static int Startup(string a) {\n"
     "  int steps = 0;\n"
     "  try { for (steps = 0; steps < 100; steps = steps + 1) { string s = \"a\" + steps; throw (Exception()); } }\n"
     "  exception { }\n"
     "  return (steps); } }\n",
     0},
    {"StructTemporaryWhoseMethodThrows",
     "class Boom : Exception { }\n"
     "struct S { public string t; public int Get() { throw (Boom()); } }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  public static int Startup(string a) {\n"
     "    int r = 0; try { r = Make(1).Get(); } exception (Boom b) { r = 2; } return (r); } }\n",
     2},
    {"StructTemporaryWhosePropertyReadThrows",
     "class Boom : Exception { }\n"
     "struct S { public string t; public int P { read { throw (Boom()); } } }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  public static int Startup(string a) {\n"
     "    int r = 0; try { r = Make(1).P; } exception (Boom b) { r = 3; } return (r); } }\n",
     3},
    {"StructArgumentBeforeAnArgumentThatThrows",
     "class Boom : Exception { }\n"
     "struct S { public string t; }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  static int Fail() { throw (Boom()); }\n"
     "  static int Take(S s, int k) { return (k); }\n"
     "  public static int Startup(string a) {\n"
     "    int r = 0; try { r = Take(Make(1), Fail()); } exception (Boom b) { r = 4; } return (r); } }\n",
     4},
    {"StructArgumentsBeforeAFieldOfANullObject",
     "struct S { public string t; }\n"
     "class N { public int v; }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  static int Take(S s, int k) { return (k); }\n"
     "  static int Take3(int j, S s, int k) { return (k); }\n"
     "  public static int Startup(string a) { N n = null; int r = 0;\n"
     "    try { r = Take(Make(1), n.v); } exception (ExceptionNoObject e) { r = r + 4; }\n"
     "    try { r = Take3(1, Make(2), n.v); } exception (ExceptionNoObject e) { r = r + 5; }\n"
     "    return (r); } }\n",
     9},
    {"StructCastOperatorThatThrows",
     "class Boom : Exception { }\n"
     "struct S { public string t; public static int operator(S s) { throw (Boom()); } }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  public static int Startup(string a) {\n"
     "    int r = 0; try { r = (int) Make(1); } exception (Boom b) { r = 5; } return (r); } }\n",
     5},
    {"StructIndexerReadThatThrows",
     "class Boom : Exception { }\n"
     "struct S { public string t; public int operator[int i] { read { throw (Boom()); } } }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  public static int Startup(string a) {\n"
     "    int r = 0; try { r = Make(1)[2]; } exception (Boom b) { r = 6; } return (r); } }\n",
     6},
    {"StructValueToASetterThatThrows",
     "class Boom : Exception { }\n"
     "struct S { public string t; }\n"
     "class H { public S P { write { throw (Boom()); } } }\n"
     "class Program {\n"
     "  static S Make(int i) { S s; s.t = \"held\" + i; return (s); }\n"
     "  public static int Startup(string a) {\n"
     "    H h = H(); int r = 0; try { h.P = Make(1); } exception (Boom b) { r = 7; } return (r); } }\n",
     7},
};

// RunTest already supplies the gtest base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test.
class HeapAfterRun : public RunTest, public ::testing::WithParamInterface<KHeapCase> {};

TEST_P(HeapAfterRun, EndsWithItsResultAndNoLiveBlock) {
    const KHeapCase &c = GetParam();
    if (WroteProgramForComparison(c.Name, c.Source, false)) GTEST_SKIP() << "program written for comparison";
    KTempDirectory directory;
    directory.Write("a.tovic", std::string(c.Source));
    // The compiler runs as a separate process and hands over only the image file, so its own
    // allocations never enter the heap measured below.
    const KProcessResult compile = RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "a.tovic"});
    ASSERT_EQ(compile.ExitCode, 0) << compile.Out;
    const std::string bytes = directory.Read("a.vm");
    // Stops here, so that a missing or empty image is reported as such and not as a failed run.
    ASSERT_FALSE(bytes.empty());

    // The cage belongs to the whole test process, so each case resets it before its run; without
    // that, state left by an earlier program could reach this one's block count.
    ASSERT_TRUE(KCage::Reset());
    // The switch sits on the shared heap and outlasts this test. Keep anything that can return
    // early, such as an ASSERT, out of the lines up to where it is turned off.
    KCage::Heap().SetPoisonFreed(true);
    const KRunOutcome run = RunImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    KCage::Heap().SetPoisonFreed(false);
    // These three checks are EXPECTs, so one run reports a wrong result, unexpected output and a
    // leak together.
    EXPECT_EQ(run.Result, c.Result) << run.Output;
    // The whole output is compared: a stray message fails the case even when the result is right.
    EXPECT_EQ(run.Output, OkLine(c.Result));
    // A missed release need not change the result or the output, so only this count shows it.
    EXPECT_EQ(run.LiveBlocks, 0u);
}

// gtest needs names that are unique within an instantiation and made of letters and digits, which
// binds the Name of every row.
std::string HeapCaseName(const ::testing::TestParamInfo<KHeapCase> &info) { return std::string(info.param.Name); }

INSTANTIATE_TEST_SUITE_P(Programs, HeapAfterRun, ::testing::ValuesIn(HeapCases), HeapCaseName);
// The programs also run through both loops (both_loops_test.cpp); the embedded objects' programs
// are a table of their own there already.
[[maybe_unused]] const bool HeapCasesAreRegistered = RegisterEndToEndTable("HeapAfterRun", [] {
    std::vector<KEndToEndCase> cases;
    // Built from the same rows, so a program added to HeapCases is registered here too, with the
    // same expected result.
    for (const KHeapCase &c : HeapCases) cases.push_back(Returns(c.Name, c.Source, c.Result));
    return cases;
});
// A second instantiation of the same fixture: its own prefix keeps these test names apart from
// those of HeapCases, and the same heap checks apply to them.
INSTANTIATE_TEST_SUITE_P(EmbeddedObjects, HeapAfterRun, ::testing::ValuesIn(EmbeddedObjectLifetimes), HeapCaseName);

}  // namespace
