// Every program of the end-to-end tables that compiles and runs (the examples and the benchmark
// programs at their small sizes among them) and the regular sample of generated well-typed
// programs, compiled by the built `tovic` and run inside the test twice: through the plain loop and
// through the translated form the machine runs by default. Both runs must print the same, end with
// the same result (the one the table expects) and leave the same image and the same live heap
// blocks.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EndToEndCase.h"
#include "RunHarness.h"
#include "support/TovicProcess.h"
#include "support/WellTypedPrograms.h"

namespace {

// The seeds of the well-typed programs the regular run takes.
constexpr uint32_t kFirstWellTypedSeed = 1;
constexpr uint32_t kWellTypedCount = 30;

struct KLoopCase {
    std::string Name;  // the table's suite and the case's name
    std::function<std::string()> Source;  // made when the test runs
    int ExitCode;
    bool UsesTestLibrary;
};

void PrintTo(const KLoopCase &c, std::ostream *out) { *out << c.Name; }

bool RunsAProgram(const KEndToEndCase &c) {
    const bool compileError = !c.English.empty() && c.English.front().rfind("[Error]", 0) == 0;
    return c.Run == KRun::Program && !compileError;
}

std::vector<KLoopCase> LoopCases() {
    std::vector<KLoopCase> cases;
    for (const KNamedCaseTable &table : EndToEndTables())
        for (const KEndToEndCase &c : table.Cases())
            if (RunsAProgram(c))
                cases.push_back({std::string(table.Suite) + "_" + c.Name, [text = c.Source] { return text.Text(); },
                                 c.ExitCode, c.UsesTestLibrary});
    for (uint32_t seed = kFirstWellTypedSeed; seed < kFirstWellTypedSeed + kWellTypedCount; ++seed) {
        const KWellTypedProgram program = GenerateWellTypedProgram(seed);
        cases.push_back({"WellTyped_Seed" + std::to_string(seed),
                         [seed] { return GenerateWellTypedProgram(seed).Source; }, program.Expected & 0xFF, false});
    }
    return cases;
}

class BothLoops : public RunTest, public testing::WithParamInterface<KLoopCase> {};

TEST_P(BothLoops, PrintAndEndAlike) {
    const KLoopCase &c = GetParam();
    if (WritingProgramsForComparison()) GTEST_SKIP() << "each table writes its own programs for the comparison";
    KTempDirectory directory;
    directory.Write("a.tovic", c.Source());
    if (c.UsesTestLibrary)
        directory.Write("tovictestlib.so", ReadWholeFile(std::string(TOVIC_BIN_DIR) + "/tovictestlib.so"));
    const KProcessResult compile = RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "a.tovic"});
    ASSERT_EQ(compile.ExitCode, 0) << compile.Out;
    const std::string image = directory.Read("a.vm");
    ASSERT_FALSE(image.empty());

    // The machine finds the test library beside the running executable, where the build puts it.
    const KRunOutcome run = RunBothWays(std::vector<uint8_t>(image.begin(), image.end()));
    EXPECT_EQ(run.Result & 0xFF, c.ExitCode) << run.Output;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, BothLoops, testing::ValuesIn(LoopCases()),
                         [](const testing::TestParamInfo<KLoopCase> &info) { return info.param.Name; });

}  // namespace
