// The listings and the debug file of a small program: the code, RTTI and objects listings and the
// .vmdbg equal the expected files in tests/e2e/listings byte for byte, and two compiles in two
// directories write the same bytes (image included). scripts/refresh-e2e-listings writes the
// expected files anew; CI never does.
#include <gtest/gtest.h>

#include <string>

#include "EndToEndCase.h"
#include "support/TovicProcess.h"

namespace {

const std::string Expected = std::string(TOVIC_SOURCE_DIR) + "/tests/e2e/listings/";
// The compile's outputs beside a.tovic, and the expected files' names: small.<the same suffix>.
const char *const Outputs[] = {"a.vm.disasm", "a.rtti.disasm", "a.objs.disasm", "a.vmdbg"};

std::string ExpectedName(const std::string &output) { return "small" + output.substr(1); }

// Compiles the small program in `directory` with both listings options.
void CompileWithListings(const KTempDirectory &directory) {
    directory.Write("a.tovic", ReadWholeFile(Expected + "small.tovic"));
    const KProcessResult result = RunTovic(
        directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "-WriteDisasm", "-WriteDebug", "a.tovic"});
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
}

TEST(Listings, EqualTheExpectedFilesByteForByte) {
    KTempDirectory directory;
    CompileWithListings(directory);
    for (const std::string output : Outputs) {
        const std::string expected = ReadWholeFile(Expected + ExpectedName(output));
        ASSERT_FALSE(expected.empty()) << ExpectedName(output);
        EXPECT_TRUE(directory.Read(output) == expected)
            << output << " differs from tests/e2e/listings/" << ExpectedName(output)
            << " (scripts/refresh-e2e-listings writes it anew after an intended change)";
    }
}

TEST(Listings, TwoCompilesWriteTheSameBytes) {
    KTempDirectory first;
    KTempDirectory second;
    CompileWithListings(first);
    CompileWithListings(second);
    for (const std::string output : {"a.vm", "a.vm.disasm", "a.rtti.disasm", "a.objs.disasm", "a.vmdbg"}) {
        const std::string bytes = first.Read(output);
        EXPECT_FALSE(bytes.empty()) << output;
        EXPECT_TRUE(bytes == second.Read(output)) << output;
    }
}

}  // namespace
