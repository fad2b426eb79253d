// The `tovic` command end to end: language choice, banner and usage, every argument error in its
// order, the platform rule for '/' arguments, sources and the compile request.
#include <filesystem>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

// One run of the program with what it must give. Out is compared as a whole, so a case spells out
// each line in order, including whether the banner and the usage text appear.
struct KCommandCase {
    const char *Name;
    std::vector<std::string> Arguments;
    std::string Lang;
    std::string Out;
    int ExitCode;
};

// GoogleTest builds a new fixture object for each test, so files that one test adds or overwrites
// in dir don't reach the next.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("a.tovic", std::string("// a source\n"));
        dir.Write("-x.tovic", std::string("// a source whose name starts with a hyphen\n"));
        // The byte C3 opens a two-byte UTF-8 sequence, but the parenthesis after it is no
        // continuation byte, so decoding this source must fail.
        dir.Write("bad.tovic", std::string("// caf\xC3(\n"));
    }

    // The trace adds the case's name to a failure. The EXPECT forms let one run report output,
    // exit code and error stream together, and let the calling loop go on to the next case.
    void Check(const KCommandCase &c) {
        SCOPED_TRACE(c.Name);
        const KProcessResult result = RunTovic(dir, c.Arguments, c.Lang);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        EXPECT_EQ(result.Err, "");
    }

    KTempDirectory dir;
};

TEST_F(CommandLine, WithoutWorkShowsBannerAndUsageInTheUsersLanguage) {
    const std::string en = BannerLines(English) + UsageLines(English);
    const std::string ru = BannerLines(Russian) + UsageLines(Russian);
    // The order of the expected text matters. An incomplete start name is reported before the
    // banner, and just once even when a complete one follows. After "---" the language word is
    // taken as a file name, so the language stays Russian and the word is rejected with the usage
    // text but no banner. Showing usage counts as failure: the exit code is 255 throughout.
    const KCommandCase cases[] = {
        {"no arguments, LANG=C", {}, "C", en, 255},
        {"no locale variable at all", {}, "", en, 255},
        {"no arguments, Russian user", {}, "ru_RU.UTF-8", ru, 255},
        {"English forced", {"-EnglishMessages"}, "ru_RU.UTF-8", en, 255},
        {"Russian forced, any case, slash", {"/russianmessages"}, "C", ru, 255},
        {"Russian forced with no locale variable at all", {"-RussianMessages"}, "", ru, 255},
        {"the last language option wins", {"-RussianMessages", "-ENGLISHMESSAGES"}, "C", en, 255},
        {"a language word with a value changes nothing", {"-EnglishMessages=1"}, "ru_RU.UTF-8", ru, 255},
        {"language options after the end marker are files",
         {"---", "-EnglishMessages"},
         "ru_RU.UTF-8",
         MessageLine(Russian, 83, {UString(u"-EnglishMessages")}) + UsageLines(Russian),
         255},
        {"no banner", {"-NoShowVer"}, "C", UsageLines(English), 255},
        {"options with values and slashes",
         {"/RUN=yes", "/noshowver", "-WriteDisasm", "-WriteDebug", "-TraceLog"},
         "C",
         UsageLines(English),
         255},
        {"start name without value goes on",
         {"-StartupMethod"},
         "C",
         "Incomplete parameter '/StartupMethod'\n" + en,
         255},
        {"start name with an empty value goes on",
         {"-startupmethod=", "-StartupMethod=Main"},
         "C",
         "Incomplete parameter '/StartupMethod'\n" + en,
         255},
    };
    for (const KCommandCase &c : cases) Check(c);
}

TEST_F(CommandLine, ArgumentErrorsStopBeforeTheBanner) {
    const std::string usage = UsageLines(English);
    // An error for "-Bogus" comes out in English although "-EnglishMessages" follows it and the
    // locale is Russian, so the language is settled before errors are printed. File names are
    // judged by their last component: "sub/TovicFramework.TOVIC" is the framework in spite of its
    // directory and case, and "other/a.tovic" collides with "a.tovic". An unknown hyphen word is a
    // bad option, while an unknown slash word is treated as a file, which also brings the usage
    // text. The two images don't exist, yet their number is what gets reported.
    const KCommandCase cases[] = {
        {"unknown option", {"-Bogus", "a.tovic"}, "C", "Unknown parameter '-Bogus'\n", 255},
        {"two hyphens are no end marker", {"--"}, "C", "Unknown parameter '--'\n", 255},
        {"an error before the language option is in that language",
         {"-Bogus", "-EnglishMessages"},
         "ru_RU.UTF-8",
         "Unknown parameter '-Bogus'\n",
         255},
        {"Russian error", {"-Bogus"}, "ru_RU.UTF-8", "Неизвестный параметр '-Bogus'\n", 255},
        {"framework named by the user",
         {"sub/TovicFramework.TOVIC"},
         "C",
         "[Error] 'tovicframework.tovic' is loaded automatically from the compiler directory\n",
         255},
        {"framework behind a backslash",
         {"x\\TovicFramework.tovic"},
         "C",
         "[Error] 'tovicframework.tovic' is loaded automatically from the compiler directory\n",
         255},
        {"an incomplete start name goes on to the next error",
         {"-startupmethod", "-Bogus"},
         "C",
         "Incomplete parameter '/StartupMethod'\nUnknown parameter '-Bogus'\n",
         255},
        {"second image", {"a.vm", "b.vm"}, "C", "Specify only one name *.vm for run\n", 255},
        {"file of another kind", {"a.txt"}, "C", "Invalid parameter 'a.txt'\n\n" + usage, 255},
        {"file without extension", {"a"}, "C", "Invalid parameter 'a'\n\n" + usage, 255},
        {"slash word that is no option is a file", {"/bogus"}, "C", "Invalid parameter '/bogus'\n\n" + usage, 255},
        {"duplicate source name",
         {"a.tovic", "other/a.tovic"},
         "C",
         "Duplicate of file name 'a.tovic' in the command line\n",
         255},
        {"unreadable source", {"missing.tovic"}, "C", "Cannot open file 'missing.tovic'\n", 255},
        {"source that is not UTF-8", {"bad.tovic"}, "C", "Internal error: 'bad.tovic: Invalid UTF8 sequence'\n", 255},
    };
    for (const KCommandCase &c : cases) Check(c);
}

TEST_F(CommandLine, RequestErrorsFollowTheBanner) {
    const std::string banner = BannerLines(English);
    const std::string absent = dir.PathOf("absent/x.vm");
    // These errors need the whole command line read first, which is why the banner is already out.
    // "b.vm" doesn't exist either, but mixing it with a source is reported ahead of that. File
    // names must return exactly as typed, in letter case and in bytes: the lone E9 is not valid
    // UTF-8 and still has to come back unchanged.
    const KCommandCase cases[] = {
        {"sources together with an image",
         {"a.tovic", "b.vm"},
         "C",
         banner + "Cannot simultaneously specify source file name *.tovic and file name for run *.vm\n",
         255},
        {"missing image", {"missing.vm"}, "C", banner + "File 'missing.vm' is not found\n", 255},
        {"image extension in any case", {"MISSING.Vm"}, "C", banner + "File 'MISSING.Vm' is not found\n", 255},
        {"a name that is not UTF-8 comes back byte for byte",
         {"caf\xE9.vm"},
         "C",
         banner + "File 'caf\xE9.vm' is not found\n",
         255},
        {"an absolute path is a file", {absent}, "C", banner + "File '" + absent + "' is not found\n", 255},
        {"Russian", {"missing.vm"}, "ru_RU.UTF-8", BannerLines(Russian) + "Файл 'missing.vm' не найден\n", 255},
    };
    for (const KCommandCase &c : cases) Check(c);
}

TEST_F(CommandLine, DirectoryNamedLikeAnImageIsNotFound) {
    // The path exists, so a check for mere existence would accept it; the program has to require a
    // file and give the same message as for a missing one.
    std::filesystem::create_directory(dir.PathOf("d.vm"));
    Check({"directory", {"-NoShowVer", "d.vm"}, "C", "File 'd.vm' is not found\n", 255});
}

// An image file beyond the machine's limit is judged by its size, never read (3 GB, sparse).
TEST_F(CommandLine, ImageFileTooLargeIsRefusedUnread) {
    // Write creates an empty file and returns its path, and resize_file then extends it to 3 *
    // 2^30 = 3221225472 bytes without writing data. The ULL suffix is needed because that value
    // doesn't fit a 32-bit int.
    std::filesystem::resize_file(dir.Write("big.vm", std::string()), 3ULL << 30);
    Check({"3 GB image",
           {"-NoShowVer", "big.vm"},
           "C",
           "[Runtime error] Invalid image file: the image is too large for the machine's memory\n",
           255});
}

// A compile request compiles every spelling of a source name; with -Run the program runs.
TEST_F(CommandLine, CompileRequestCompilesAndRuns) {
    const std::vector<std::vector<std::string>> requests = {
        {"a.tovic"}, {"-Run", "A.TOVIC.tovic"}, {"b.TOVIC"}, {"---", "-x.tovic"}, {"/--", "-x.tovic"}};
    // This overwrites the comment-only sources from SetUp with a program that has a start
    // procedure; the run with -Run needs its return value of 7.
    for (const char *name : {"a.tovic", "A.TOVIC.tovic", "b.TOVIC", "-x.tovic"}) dir.Write(name, StartProgram);
    for (const std::vector<std::string> &arguments : requests) {
        SCOPED_TRACE(arguments.back());
        const KProcessResult result = RunTovic(dir, arguments);
        const std::string banner = BannerLines(English);
        // The check has to be an ASSERT: the next step cuts the banner off by its length, and
        // substr throws when the output is shorter than that.
        ASSERT_EQ(result.Out.substr(0, banner.size()), banner);
        const std::string rest = result.Out.substr(banner.size());
        // -Run stands first in the one request that has it. That run must print the result and run
        // time after the compile time and exit with 7; the others print just the compile time and
        // exit with 0.
        const bool run = arguments.front() == "-Run";
        EXPECT_TRUE(IsSuccessfulCompile(rest, run)) << rest;
        EXPECT_EQ(result.ExitCode, run ? 7 : 0);
    }
}

// The framework source comes from the directory of the program file, wherever it is started from.
TEST_F(CommandLine, FrameworkComesFromTheProgramDirectory) {
    // The program is copied alone into bin, without the framework source beside it, and started
    // from the parent directory. The expected error names the path in bin, so a lookup based on
    // the working directory would show up as a different path.
    const std::string program = dir.PathOf("bin/tovic");
    std::filesystem::create_directories(dir.PathOf("bin"));
    std::filesystem::copy_file(std::string(TOVIC_BIN_DIR) + "/tovic", program);
    const KProcessResult result = RunProcess(program, {"-NoShowVer", "a.tovic"}, dir.Path(), {"LANG=C"});
    EXPECT_EQ(result.Out, "Cannot open file '" + dir.PathOf("bin/tovicframework.tovic") + "'\n");
    EXPECT_EQ(result.ExitCode, 255);
}

TEST(Banner, NamesThisMachineAndTheCompiler) {
    KTempDirectory dir;
    const KProcessResult result = RunTovic(dir, {});
    // __VERSION__ is the version text of the compiler that builds this test, so the test and the
    // program must be built with the same GCC for the line to match. It is searched for within the
    // output because the text around it is not fixed here.
    const std::string expected = std::string("build 222 beta release (GCC ") + __VERSION__ + " x86_64), ";
    EXPECT_NE(result.Out.find(expected), std::string::npos) << result.Out;
}

}  // namespace
