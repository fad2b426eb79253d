// Running `.vm` images with the `tovic` command: result and exit code, run time, trace file, and
// image files that cannot be read whole.
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

class RunImage : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("five.vm", ImageReturning(5));
        dir.Write("img/minus.vm", ImageReturning(-1));
        dir.Write("caf\xE9.vm", ImageReturning(258));
    }
    KTempDirectory dir;
};

TEST_F(RunImage, ResultBecomesTheExitCodeAndTheRunIsTimed) {
    const struct {
        const char *Image;
        const char *ReturnLine;
        int ExitCode;
    } cases[] = {
        {"five.vm", "[OK] Return code = 5\n", 5},
        {"img/minus.vm", "[OK] Return code = -1\n", 255},
        {"caf\xE9.vm", "[OK] Return code = 258\n", 2},  // a name in no encoding; the exit code's low 8 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Image);
        const KProcessResult result = RunTovic(dir, {"-NoShowVer", c.Image});
        const std::string returnLine = c.ReturnLine;
        ASSERT_EQ(result.Out.substr(0, returnLine.size()), returnLine);
        EXPECT_TRUE(IsTimeLine(result.Out.substr(returnLine.size()), "Run time = ", true)) << result.Out;
        EXPECT_EQ(result.ExitCode, c.ExitCode);
    }
}

TEST_F(RunImage, BannerFirstAndNoTimeOnRequest) {
    const KProcessResult result = RunTovic(dir, {"-NoShowTime", "five.vm"});
    EXPECT_EQ(result.Out, BannerLines(English) + "[OK] Return code = 5\n");
    EXPECT_EQ(result.ExitCode, 5);
}

TEST_F(RunImage, RussianRunTime) {
    const KProcessResult run = RunTovic(dir, {"-NoShowVer", "five.vm"}, "ru_RU.UTF-8");
    EXPECT_EQ(run.Out.rfind("[OK] Исполненное приложение вернуло код = 5\nВремя исполнения = ", 0), 0u) << run.Out;
}

// The trace goes next to the image, whatever the working directory; an absolute image path is a
// file name, not an option.
TEST_F(RunImage, TraceLogIsWrittenNextToTheImage) {
    const KProcessResult result = RunTovic(dir, {"-NoShowVer", "-NoShowTime", "/TraceLog", dir.PathOf("img/minus.vm")});
    EXPECT_EQ(result.Out, "[OK] Return code = -1\n");
    EXPECT_EQ(result.ExitCode, 255);
    const std::string trace = dir.Read("img/minus.run.log");
    ASSERT_GE(trace.size(), 6u);
    EXPECT_EQ(trace.substr(0, 6), std::string("0\0\r\0\n\0", 6));
    EXPECT_FALSE(dir.Exists("minus.run.log"));
}

// The trace follows a run as deep as the machine stack lets it go: one line for each instruction of
// every call on the way down and back.
TEST_F(RunImage, TraceLogFollowsDeepRecursion) {
    dir.Write("deep.tovic",
              "class Program {\n"
              "  static int Depth(int n) { if (n == 0) return (0); return (Depth(n - 1) + 1); }\n"
              "  public static int Startup(string a) { return (Depth(5000)); } }\n");
    const KProcessResult result = RunTovic(dir, {"-NoShowVer", "-NoShowTime", "-Run", "-TraceLog", "deep.tovic"});
    EXPECT_EQ(result.Out, "[OK] Return code = 5000\n");
    EXPECT_EQ(result.ExitCode, 5000 & 0xFF);
    const std::string trace = dir.Read("deep.run.log");
    const std::string lineEnd("\r\0\n\0", 4);
    size_t lines = 0;
    for (size_t at = trace.find(lineEnd); at != std::string::npos; at = trace.find(lineEnd, at + lineEnd.size())) ++lines;
    EXPECT_GT(lines, 2u * 5000);
    EXPECT_EQ(trace.substr(trace.size() - lineEnd.size()), lineEnd);
}

// A file that yields fewer bytes than its size (as kernel attribute files do) is not run.
TEST_F(RunImage, ShortReadIsAnUnreadableImage) {
    const char *attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    if (access(attribute, R_OK) != 0) GTEST_SKIP() << "no kernel attribute file to read short";
    std::filesystem::create_symlink(attribute, dir.PathOf("short.vm"));
    const KProcessResult result = RunTovic(dir, {"-NoShowVer", "short.vm"});
    EXPECT_EQ(result.Out, "File 'short.vm' is not found\n");
    EXPECT_EQ(result.ExitCode, 255);
}

}  // namespace
