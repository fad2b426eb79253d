// The compile request of the `tovic` command end to end: old outputs are removed whatever they are,
// and a compile writes the image and the listings asked for.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

namespace fs = std::filesystem;

const char *const OutputExtensions[] = {".vm", ".vmdbg", ".vm.disasm", ".rtti.disasm", ".objs.disasm"};

class CompileRequest : public ::testing::Test {
protected:
    void WriteOldOutputs(const std::string &stem) {
        for (const char *extension : OutputExtensions) dir.Write(stem + extension, std::string("old"));
    }

    KTempDirectory dir;
};

// A compile replaces the old outputs: the image and the listings asked for are written anew, the
// others are gone.
TEST_F(CompileRequest, OldOutputsAreReplacedByTheCompile) {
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
        const auto given = [&](const char *option) {
            return std::find(c.Options.begin(), c.Options.end(), option) != c.Options.end();
        };
        dir.Write(c.Source, StartProgram);
        WriteOldOutputs(c.Stem);
        std::vector<std::string> arguments = {"-NoShowVer"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.push_back(c.Source);
        const KProcessResult result = RunTovic(dir, arguments);
        EXPECT_TRUE(IsSuccessfulCompile(result.Out, given("-Run"))) << result.Out;
        EXPECT_EQ(result.ExitCode, given("-Run") ? 7 : 0);
        EXPECT_EQ(result.Err, "");
        const std::string stem = c.Stem;
        ASSERT_TRUE(dir.Exists(stem + ".vm"));
        EXPECT_NE(dir.Read(stem + ".vm"), "old");
        for (const char *listing : {".vm.disasm", ".rtti.disasm", ".objs.disasm"}) {
            EXPECT_EQ(dir.Exists(stem + listing), given("-WriteDisasm")) << listing;
            if (dir.Exists(stem + listing)) {
                EXPECT_NE(dir.Read(stem + listing), "old") << listing;
            }
        }
        if (dir.Exists(stem + ".vmdbg")) {
            EXPECT_NE(dir.Read(stem + ".vmdbg"), "old");
        }
        if (!given("-WriteDebug")) {
            EXPECT_FALSE(dir.Exists(stem + ".vmdbg"));
        }
    }
}

// An old output goes whatever it is; what cannot go is reported, and the compile goes on.
TEST_F(CompileRequest, OldOutputsOfAnyKindAreRemoved) {
    dir.Write("a.tovic", StartProgram);
    dir.Write("kept", std::string("a file an old output linked to"));
    fs::create_directories(dir.PathOf("a.vm"));
    dir.Write("a.vm/inside", std::string("x"));
    fs::create_symlink(dir.PathOf("nowhere/target"), dir.PathOf("a.vmdbg"));
    fs::create_symlink(dir.PathOf("kept"), dir.PathOf("a.vm.disasm"));
    dir.Write("a.rtti.disasm", std::string());
    fs::resize_file(dir.Write("a.objs.disasm", std::string("big")), std::uintmax_t(1) << 31);  // too big to read

    const KProcessResult result = RunTovic(dir, {"-NoShowVer", "a.tovic"});
    EXPECT_EQ(result.Out, "Cannot delete file 'a.vm'\n[Error] a.tovic (2, 1): Cannot create file 'a.vm'\n");
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_TRUE(dir.Exists("a.vm/inside"));
    for (const char *gone : {"a.vmdbg", "a.vm.disasm", "a.rtti.disasm", "a.objs.disasm"})
        EXPECT_FALSE(dir.Exists(gone)) << gone;
    EXPECT_FALSE(dir.Exists("nowhere"));
    EXPECT_EQ(dir.Read("kept"), "a file an old output linked to");
}

}  // namespace
