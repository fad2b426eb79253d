// The image file: the footer, what the loader accepts, a run of the written image, and the
// failures of the writer (missing constructors, files that cannot be made or written, images the
// machine would refuse).
#include "OutputTestSupport.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/Routine.h"
#include "output/ImageWriter.h"
#include "output/Listings.h"
#include "support/UText.h"
#include "vm/Loader.h"

namespace {

const char *const Program = "class Program { public static int Startup(string args) { return (7); } }\n";

// A text sink that keeps its lines.
class KLines : public KStream {
public:
    // Text stays in `last` until a line end comes, so a line written in several pieces is stored
    // as one entry. Text with no line end after it never reaches `lines`. The result is true
    // throughout, so a writer using this sink meets no write failure.
    bool Write(const UString &text) override {
        last += Text(text);
        return true;
    }
    bool WriteLine(const UString &text) override {
        lines.push_back(last + Text(text));
        last.clear();
        return true;
    }
    bool NewLine() override { return WriteLine(UString()); }
    std::vector<std::u16string> lines;

private:
    std::u16string last;
};

// The tests come in two kinds. Some let the compile write a.vm and then read the file back. Others
// end the build at the link step and call the writer from a callback, where the engine can be
// looked at or spoiled just before the image is written.
class ImageWriter : public OutputTest {
protected:
    KBuild Runnable(const std::string &source = Program) {
        KBuild build;
        build.Source = source;
        // This framework has the constructor of ExceptionLibrary that takes one string. Without it
        // the compile ends with an error and no a.vm, as TheMachinesConstructorsMustExist shows.
        build.Framework = FrameworkWithLibraryConstructor;
        build.WithCode = true;
        return build;
    }
};

TEST_F(ImageWriter, TheImagePassesTheLoaderAndRuns) {
    KBuild build = Runnable();
    build.Stop = false;
    EXPECT_EQ(Build(build), u"");
    const std::vector<uint8_t> image = FileBytes("a.vm");
    // A missing or cut file ends the test here, before the footer is looked for in it.
    ASSERT_GT(image.size(), kFooterSize);
    const KImageLayout layout = ValidateImage(image.data(), image.size());
    const KImageFooter &footer = layout.Footer;
    EXPECT_EQ(footer[kFooterOne], 1u);
    // With no native methods both tables are empty, and an empty table is placed where the code
    // begins, not at offset 0.
    EXPECT_EQ(footer[kFooterLibraryTable], footer[kFooterCodeOffset]);
    EXPECT_EQ(footer[kFooterMethodTable], footer[kFooterCodeOffset]);
    EXPECT_EQ(footer[kFooterLibraryCount], 0u);
    EXPECT_EQ(footer[kFooterMethodCount], 0u);
    EXPECT_EQ(footer[kFooterCodeOffset] % 4, 0u);

    std::string output;
    // 7 is what Startup returns, so the value has passed through the code, the image and the
    // machine; a result left at zero would not match.
    EXPECT_EQ(RunWrittenImage(output), 7);
    EXPECT_EQ(output, "[OK] Return code = 7\n");
}

TEST_F(ImageWriter, TwoCompilesWriteTheSameBytes) {
    std::vector<std::vector<uint8_t>> outputs[2];
    for (auto &files : outputs) {
        KBuild build = Runnable();
        build.Stop = false;
        build.Options = KSources::WRITEDISASM | KSources::WRITEDEBUG;
        build.WithDebugPoint = true;
        build.Last = KCompileStep::CodeListing;
        // Each round starts in a fresh directory, so the second cannot read files the first one
        // left.
        FreshDirectory();
        EXPECT_EQ(Build(build), u"");
        for (const char *name : {"a.vm", "a.vmdbg", "a.vm.disasm", "a.rtti.disasm"}) {
            files.push_back(FileBytes(name));
            // Two empty files would compare equal below, so each one must have content for the
            // comparison to mean anything.
            EXPECT_FALSE(files.back().empty()) << name;
        }
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST_F(ImageWriter, NativeTablesInTheFooterAndTheObjectsListing) {
    KBuild build = Runnable("class Program { public static int Startup(string args) { return (7); }\n"
                            "public static F() library \"m\" method \"f\"; }\n");
    build.Last = KCompileStep::LinkCode;
    EXPECT_EQ(Build(build,
                    [](KScriptEngine &engine) {
                        // The callback builds the footer from the linked assembly, with no file
                        // written.
                        const KImageFooter footer = BuildImageFooter(&engine, engine.Codegen->Assembly);
                        const uint32_t k = footer[kFooterCodeOffset];
                        EXPECT_EQ(footer[kFooterLibraryCount], 1u);
                        EXPECT_EQ(footer[kFooterMethodCount], 1u);
                        // The two tables are the last thing before the code. The record of "m"
                        // takes 22 + 2 = 24 bytes and that of "f" 26 + 2 = 28, so the libraries
                        // begin 24 + 28 = 52 bytes before the code and the methods 28 bytes before
                        // it.
                        EXPECT_EQ(footer[kFooterLibraryTable], k - 52);
                        EXPECT_EQ(footer[kFooterMethodTable], k - 28);
                        KLines listing;
                        ASSERT_TRUE(WriteObjectsListingTables(engine, engine.Codegen->Assembly, listing));
                        // Each line gives a record's offset in the objects part, then its distance
                        // from the end of that part: 36 + 52 and 60 + 28 both make 88.
                        // LibraryOffset leads from the method's record back to its library: 36 -
                        // 60 = -24.
                        EXPECT_EQ(listing.lines, (std::vector<std::u16string>{
                                                     u":36 -52  Library  Name=\"m\"",
                                                     u":60 -28  LibraryMethod  LibraryOffset=-24  Name=\"f\""}));
                    }),
              u"");
    // The expectations above are inside the callback, so a build that never reached it would pass
    // without this check.
    EXPECT_TRUE(inspected);
}

// The search must match the whole parameter list: a constructor that merely begins with a string
// does not count, and finding one must not end the search before the right one.
TEST_F(ImageWriter, TheMachinesConstructorsMustExist) {
    struct Case {
        const char *Name;
        std::string Framework;
        std::u16string Messages;
    };
    const Case cases[] = {
        {"no string constructor", "", u"Отсутствует конструктор 'ExceptionLibrary(строка)'"},
        {"a constructor taking a string and more",
         "partial class ExceptionLibrary : Exception { public ExceptionLibrary() { } "
         "public ExceptionLibrary(string message, int code) { } }\n",
         u"Отсутствует конструктор 'ExceptionLibrary(строка)'"},
        {"the one-string constructor after a longer one",
         "partial class ExceptionLibrary : Exception { public ExceptionLibrary() { } "
         "public ExceptionLibrary(string message, int code) { } public ExceptionLibrary(string message) { } }\n",
         u""},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.Name);
        KBuild build = Runnable();
        build.Framework = t.Framework;
        build.Stop = false;
        FreshDirectory();
        EXPECT_EQ(Build(build), t.Messages);
        // The image exists exactly when the compile gave no message, so a refused compile leaves
        // no a.vm behind.
        EXPECT_EQ(Exists("a.vm"), t.Messages.empty());
    }
}

// The two candidates name their string differently, `message` and `m`, so the parameter's name
// tells which constructor was found.
TEST_F(ImageWriter, TheStringConstructorHasExactlyOneExplicitParameter) {
    KBuild build = Runnable();
    build.Framework = "partial class ExceptionLibrary : Exception { public ExceptionLibrary() { } "
                      "public ExceptionLibrary(string message, int code) { } public ExceptionLibrary(string m) { } }\n";
    build.Last = KCompileStep::LinkCode;
    Build(build, [](KScriptEngine &engine) {
        const KScriptObjRoutine *found = FindConstructor(&engine, engine.ClassExceptionLibrary, engine.ClassString);
        ASSERT_NE(found, nullptr);
        // The parameter is taken from the end of the list, so the check does not depend on what
        // comes before the explicit ones. A parameter without a name gives an empty text and a
        // failed comparison, not a null dereference.
        EXPECT_EQ(Text(found->At(found->Count() - 1).Name ? *found->At(found->Count() - 1).Name : UString()), u"m");
    });
    EXPECT_TRUE(inspected);
}

TEST_F(ImageWriter, AMissingRaiseEntryIsAnInternalError) {
    KBuild build = Runnable();
    build.Stop = false;
    // An entry of -1 stands for a constructor with no assembled code to raise it. Index 3 is the
    // entry of ExceptionAmbiguousCast, the class the message names.
    build.Prepare = [](KScriptEngine &engine) { engine.Codegen->Assembly.RaiseEntries[3] = -1; };
    EXPECT_EQ(Build(build),
              u"internal error: no raise entry was assembled for the constructor of 'ExceptionAmbiguousCast'");
    EXPECT_FALSE(Exists("a.vm"));
}

TEST_F(ImageWriter, WritersReplaceWhatTheFileHeld) {
    KBuild build = Runnable();
    build.Last = KCompileStep::LinkCode;
    Build(build, [this](KScriptEngine &engine) {
        // If the old content is longer than the image and is not cut off, the size stays 100000
        // and differs from AssemblyImageSize.
        Dir().Write("a.vm", std::string(100000, 'x'));
        WriteAssemblyImage(&engine, engine.Codegen->Assembly);
        const std::vector<uint8_t> image = FileBytes("a.vm");
        EXPECT_EQ(image.size(), AssemblyImageSize(engine, engine.Codegen->Assembly));
        EXPECT_NO_THROW(ValidateImage(image.data(), image.size()));
    });
    EXPECT_TRUE(inspected);
}

// Each case spoils one thing after the link and calls the writer directly, so the error can come
// only from writing the image. A file that cannot be opened gives the "create" message; a failed
// write or an image over a limit gives the "write" message.
TEST_F(ImageWriter, FilesThatCannotBeMadeOrWritten) {
    struct Case {
        const char *Name;
        std::function<void(KScriptEngine &, const KTempDirectory &)> Spoil;
        const char16_t *Message;
        // True just for the directory, which was there before the writer and stays. In the other
        // cases nothing may remain under the name, not even the link to /dev/full.
        bool LeavesFile;
    };
    const Case cases[] = {
        {"a directory in the way",
         [](KScriptEngine &, const KTempDirectory &d) { mkdir(d.PathOf("a.vm").c_str(), 0700); },
         u"Cannot create file '%'", true},
        {"a full device",
         [](KScriptEngine &, const KTempDirectory &d) { ASSERT_EQ(symlink("/dev/full", d.PathOf("a.vm").c_str()), 0); },
         u"Cannot write file '%'", false},
        {"larger than the machine holds",
         [](KScriptEngine &engine, const KTempDirectory &) { engine.StaticPoolSize = int(kMaxImageSize); },
         u"Cannot write file '%'", false},
        {"a raised object larger than the machine accepts",
         [](KScriptEngine &engine, const KTempDirectory &) {
             // Four bytes over the limit. The size is changed after the link, so it is the writer
             // that must refuse it.
             engine.ClassExceptionDivideByZero->ValueSize = int(kMaxRaisedObjectSize) + 4;
         },
         u"Cannot write file '%'", false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.Name);
        // The directory is made before the build because Spoil and the expected message both use
        // its path.
        FreshDirectory();
        KBuild build = Runnable();
        build.Last = KCompileStep::LinkCode;
        std::u16string message;
        Build(build, [&](KScriptEngine &engine) {
            t.Spoil(engine, Dir());
            try {
                WriteAssemblyImage(&engine, engine.Codegen->Assembly);
                // Reached only when the writer did not throw; `message` then stays empty and the
                // comparison below fails too.
                ADD_FAILURE() << "written";
            } catch (const KScriptParseError &) {
                message = Text((*engine.Diagnostics)[0].Text);
            }
        });
        std::u16string expected = t.Message;
        // The directory is known only at run time, so its full path is put in place of the '%'
        // here.
        expected.replace(expected.find(u'%'), 1, Text(UFromBytes(Dir().PathOf("a.vm"))));
        EXPECT_EQ(message, expected);
        struct stat status;
        // lstat looks at the name itself and does not follow a link, so a link left behind counts
        // as a file.
        EXPECT_EQ(lstat(Dir().PathOf("a.vm").c_str(), &status) == 0, t.LeavesFile);
    }
}

}  // namespace

namespace {

// The real framework's classes (its generics included) through the RTTI pass, the link, the image
// and every listing; the image runs.
TEST_F(ImageWriter, TheFrameworkGoesIntoARunningImage) {
    std::ifstream file(std::string(TOVIC_SOURCE_DIR) + "/framework/tovicframework.tovic", std::ios::binary);
    const std::string framework((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty string, and the test would then compile
    // without the real framework.
    ASSERT_FALSE(framework.empty());
    KBuild build;
    build.Source = Program;
    build.Framework = framework;
    build.WithCode = true;
    build.Options = KSources::WRITEDISASM | KSources::WRITEDEBUG;
    build.Stop = false;
    build.Last = KCompileStep::CodeListing;
    EXPECT_EQ(Build(build), u"");
    const std::vector<uint8_t> image = FileBytes("a.vm");
    ASSERT_GT(image.size(), kFooterSize);
    EXPECT_NO_THROW(ValidateImage(image.data(), image.size()));
    std::string output;
    EXPECT_EQ(RunWrittenImage(output), 7);
    EXPECT_FALSE(FileBytes("a.rtti.disasm").empty());
}

}  // namespace
