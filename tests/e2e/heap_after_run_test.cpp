// Programs compiled by the built `tovic` and run inside the test process, with freed heap blocks
// poisoned: a block released too early is overwritten before a later read, and a release missed
// on any path (a loop left by break or continue, a local of every round) leaves a live block.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunHarness.h"
#include "support/TovicProcess.h"
#include "vm/Cage.h"
#include "vm/Heap.h"

namespace {

struct KHeapCase {
    const char *Name;
    const char *Source;
    int Result;
};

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
};

class HeapAfterRun : public RunTest, public ::testing::WithParamInterface<KHeapCase> {};

TEST_P(HeapAfterRun, EndsWithItsResultAndNoLiveBlock) {
    const KHeapCase &c = GetParam();
    KTempDirectory directory;
    directory.Write("a.tovic", std::string(c.Source));
    const KProcessResult compile = RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "a.tovic"});
    ASSERT_EQ(compile.ExitCode, 0) << compile.Out;
    const std::string bytes = directory.Read("a.vm");
    ASSERT_FALSE(bytes.empty());

    ASSERT_TRUE(KCage::Reset());
    KCage::Heap().SetPoisonFreed(true);
    const KRunOutcome run = RunImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    KCage::Heap().SetPoisonFreed(false);
    EXPECT_EQ(run.Result, c.Result) << run.Output;
    EXPECT_EQ(run.Output, OkLine(c.Result));
    EXPECT_EQ(run.LiveBlocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, HeapAfterRun, ::testing::ValuesIn(HeapCases),
                         [](const ::testing::TestParamInfo<KHeapCase> &info) { return std::string(info.param.Name); });

}  // namespace
