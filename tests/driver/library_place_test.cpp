// Where native libraries come from: a library is a file beside `tovic`, and an image whose library
// record names a file elsewhere (a name with a '/', which the compile refuses, written into the
// image afterwards) is refused before any library is opened. `tovic` runs from a copy in bin/ of a
// scratch directory, with the library that marks its loading (tovictestmark, built with the tests)
// beside it and a copy of it in outside/; the mark it leaves in the working directory shows a
// library opened even when the run is refused afterwards.
#include <filesystem>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

// The copy in outside/, reached from bin/; the same length as its stand-in in the sources.
const std::string OutsideName = "../outside/tovictestmark";
const std::string StandIn(OutsideName.size(), 'Q');

class LibraryPlace : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string place : {"bin", "outside"}) {
            std::filesystem::create_directories(dir.PathOf(place));
            std::filesystem::copy_file(Built("tovictestmark.so"), dir.PathOf(place + "/tovictestmark.so"));
        }
        std::filesystem::copy_file(Built("tovic"), dir.PathOf("bin/tovic"));
        std::filesystem::copy_file(Built("tovicframework.tovic"), dir.PathOf("bin/tovicframework.tovic"));
    }

    static std::string Built(const std::string &name) { return std::string(TOVIC_BIN_DIR) + "/" + name; }

    KProcessResult Tovic(const std::string &file) const {
        return RunTovicAt(dir.PathOf("bin/tovic"), dir, {"-NoShowVer", "-NoShowTime", file});
    }

    // Compiles the source into a.vm, then writes OutsideName over the stand-in's units in the
    // image's library record.
    void CompileWithOutsideName(const std::string &source) const {
        dir.Write("a.tovic", source);
        const KProcessResult compile = Tovic("a.tovic");
        ASSERT_EQ(compile.ExitCode, 0) << compile.Out;
        std::string image = dir.Read("a.vm");
        const std::string from = Utf16(StandIn);
        const size_t at = image.find(from);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(image.find(from, at + 1), std::string::npos);
        image.replace(at, from.size(), Utf16(OutsideName));
        dir.Write("a.vm", image);
    }

    static std::string Utf16(const std::string &ascii) {
        std::string units;
        for (const char c : ascii) units += {c, '\0'};
        return units;
    }

    // What a refused run prints: the library that cannot be loaded, with its full file name.
    std::string RefusedOutside() const {
        const std::string bin = std::filesystem::canonical(dir.PathOf("bin")).string();
        return "[Runtime error] When starting failed to load library '" + bin + "/" + OutsideName + ".so'\n";
    }

    bool LibraryLoaded() const { return dir.Exists("library-loaded.mark"); }

    KTempDirectory dir;
};

const std::string BesideDeclaration = "  static int Beside() library \"tovictestmark\" method \"Loaded\";\n";
const std::string OutsideDeclaration = "  static int Outside() library \"" + StandIn + "\" method \"Loaded\";\n";

// The mark shows a library loaded: the one beside `tovic` is.
TEST_F(LibraryPlace, ALibraryBesideTovicIsLoaded) {
    dir.Write("a.tovic", "class Program {\n" + BesideDeclaration +
                             "  public static int Startup(string a) { return (Beside() + 6); } }\n");
    const KProcessResult run = Tovic("a.tovic");
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    const KProcessResult result = Tovic("a.vm");
    EXPECT_EQ(result.Out, "[OK] Return code = 7\n");
    EXPECT_EQ(result.ExitCode, 7);
    EXPECT_TRUE(LibraryLoaded());
}

TEST_F(LibraryPlace, ANameReachingOutsideIsRefusedUnopened) {
    CompileWithOutsideName("class Program {\n" + OutsideDeclaration +
                           "  public static int Startup(string a) { return (Outside()); } }\n");
    const KProcessResult result = Tovic("a.vm");
    EXPECT_EQ(result.Out, RefusedOutside());
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_FALSE(LibraryLoaded());
}

// The library beside `tovic` comes first in the image, and is not opened either.
TEST_F(LibraryPlace, EveryNameIsCheckedBeforeTheFirstLibraryIsOpened) {
    CompileWithOutsideName("class Program {\n" + BesideDeclaration + OutsideDeclaration +
                           "  public static int Startup(string a) { return (Beside() + Outside()); } }\n");
    const KProcessResult result = Tovic("a.vm");
    EXPECT_EQ(result.Out, RefusedOutside());
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_FALSE(LibraryLoaded());
}

}  // namespace
