// The compile request of the `tovic` command end to end: old outputs are removed whatever they are,
// and a compile that cannot be completed says which step is missing and fails.
#include <algorithm>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "driver/CompileSteps.h"

namespace {

namespace fs = std::filesystem;

const char *const OutputExtensions[] = {".vm", ".vmdbg", ".vm.disasm", ".rtti.disasm", ".objs.disasm"};

// The line of the first step a compile of StartProgram reaches that is not built yet; the objects
// listing is opened only when listings are asked for.
std::optional<std::string> FirstMissingStepLine(bool listings = false) {
    const KCompileSteps &steps = DefaultCompileSteps();
    for (int i = 0; i < CompileStepCount; ++i) {
        const KCompileStep step = KCompileStep(i);
        // The release walk runs only after a failure in pass 1.
        if ((step == KCompileStep::OpenObjectsListing && !listings) || step == KCompileStep::ReleaseTypes) continue;
        if (!steps.IsBuilt(step))
            return std::string("Internal compiler error: 'compile step not built yet: ") +
                   UStringToAString(CompileStepText(step)).c_str() + "'\n";
        // Pass 2 assembles the routines of the built-in classes, whose bodies cannot be compiled yet.
        if (step == KCompileStep::AssembleClasses) return std::string(PassTwoStepMissing);
    }
    return std::nullopt;
}

class CompileRequest : public ::testing::Test {
protected:
    void WriteOldOutputs(const std::string &stem) {
        for (const char *extension : OutputExtensions) dir.Write(stem + extension, std::string("old"));
    }
    void ExpectNoOutputs(const std::string &stem) {
        for (const char *extension : OutputExtensions) EXPECT_FALSE(dir.Exists(stem + extension)) << extension;
    }

    KTempDirectory dir;
};

// Until every step is built, a compile removes the old outputs, names the missing step and fails.
TEST_F(CompileRequest, MissingStepEndsTheCompileAfterOldOutputsAreGone) {
    ASSERT_TRUE(FirstMissingStepLine().has_value()) << "every step is built: this test now needs a real program";
    const struct {
        const char *Source;
        const char *Stem;
        std::vector<std::string> Options;
    } cases[] = {
        {"a.tovic", "a", {}},
        {"src/a.b.tovic", "src/a.b", {}},
        {"a.tovic", "a", {"-Run"}},
        {"src/a.b.tovic", "src/a.b", {"-Run", "-WriteDisasm", "-WriteDebug"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        const bool listings = std::find(c.Options.begin(), c.Options.end(), "-WriteDisasm") != c.Options.end();
        const std::optional<std::string> missing = FirstMissingStepLine(listings);
        dir.Write(c.Source, StartProgram);
        WriteOldOutputs(c.Stem);
        std::vector<std::string> arguments = {"-NoShowVer"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.push_back(c.Source);
        const KProcessResult result = RunTovic(dir, arguments);
        EXPECT_EQ(result.Out, *missing);
        EXPECT_EQ(result.ExitCode, 255);
        EXPECT_EQ(result.Err, "");
        ExpectNoOutputs(c.Stem);
    }
}

// An old output goes whatever it is; what cannot go is reported, and the compile goes on.
TEST_F(CompileRequest, OldOutputsOfAnyKindAreRemoved) {
    const std::optional<std::string> missing = FirstMissingStepLine();
    ASSERT_TRUE(missing.has_value());
    dir.Write("a.tovic", StartProgram);
    dir.Write("kept", std::string("a file an old output linked to"));
    fs::create_directories(dir.PathOf("a.vm"));
    dir.Write("a.vm/inside", std::string("x"));
    fs::create_symlink(dir.PathOf("nowhere/target"), dir.PathOf("a.vmdbg"));
    fs::create_symlink(dir.PathOf("kept"), dir.PathOf("a.vm.disasm"));
    dir.Write("a.rtti.disasm", std::string());
    fs::resize_file(dir.Write("a.objs.disasm", std::string("big")), std::uintmax_t(1) << 31);  // too big to read

    const KProcessResult result = RunTovic(dir, {"-NoShowVer", "a.tovic"});
    EXPECT_EQ(result.Out, "Cannot delete file 'a.vm'\n" + *missing);
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_TRUE(dir.Exists("a.vm/inside"));
    for (const char *gone : {"a.vmdbg", "a.vm.disasm", "a.rtti.disasm", "a.objs.disasm"})
        EXPECT_FALSE(dir.Exists(gone)) << gone;
    EXPECT_FALSE(dir.Exists("nowhere"));
    EXPECT_EQ(dir.Read("kept"), "a file an old output linked to");
}

}  // namespace
