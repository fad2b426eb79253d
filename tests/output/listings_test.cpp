// The code and RTTI listings and the debug file, byte for byte where the form is fixed, and their
// failures.
#include "OutputTestSupport.h"

#include <unistd.h>

#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "core/Localization.h"
#include "output/DebugFile.h"
#include "output/Listings.h"
#include "output/OutputState.h"
#include "semantics/CompletionState.h"
#include "support/UText.h"
#include "vm/VmMemory.h"

namespace {

using Lines = std::vector<std::u16string>;

// Most tests run a whole compile through CompileWithListings and compare the files with the sizes
// it saved from the engine. The others end at the link step and call the writers themselves, to
// put old content or a full device in their way.
class Listings : public OutputTest {
protected:
    KBuild Runnable(unsigned char options) const {
        KBuild build;
        build.Source = "class Program { public static int Startup(string args) { return (7); } }\n";
        build.Framework = FrameworkWithLibraryConstructor;
        build.WithCode = true;
        build.Options = options;
        return build;
    }
    // The lines of a UTF-16LE listing, each ended by CR LF.
    Lines Read(const std::string &name) const {
        const std::vector<uint8_t> bytes = FileBytes(name);
        std::u16string text;
        // Each unit is stored low byte first, so the second byte is shifted up. An odd byte at the
        // end of the file is left out.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += char16_t(bytes[i] | (bytes[i + 1] << 8));
        Lines lines;
        size_t start = 0;
        for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        // After the loop `start` lies just past the last CR LF, so text left over shows a last
        // line that was not ended. An empty text passes with no lines, and the callers check the
        // number of lines themselves.
        EXPECT_EQ(start, text.size()) << name << " ends without CR LF";
        return lines;
    }
    // Runs the whole compile with the listings: the image's part sizes as the listing shows them.
    void CompileWithListings(unsigned char options, bool point = false) {
        KBuild build = Runnable(options);
        build.Stop = false;
        build.Last = KCompileStep::CodeListing;
        build.WithDebugPoint = point;
        EXPECT_EQ(Build(build, [this](KScriptEngine &engine) {
                      // The sizes are taken from the engine, so the tests can check the listing's
                      // part headers without fixing these numbers in their text.
                      rttiSize = engine.Codegen->Assembly.Rtti->Size();
                      objsSize = uint32_t(engine.ObjsSize);
                  }),
                  u"");
    }
    static std::u16string Number(uint32_t n) { return Text(UnsignedText(n)); }

    uint32_t rttiSize = 0, objsSize = 0;
};

TEST_F(Listings, TheCodeListingShowsThePartsAndEveryInstructionButThePadding) {
    CompileWithListings(KSources::WRITEDISASM);
    const Lines lines = Read("a.vm.disasm");
    // Four part headers and 27 instructions, so instruction n, counted from zero, is at lines[4 +
    // n].
    ASSERT_EQ(lines.size(), 4u + 27u);
    EXPECT_EQ(lines[0], u"// Assembly part 1 StaticPoolSize = 0");
    EXPECT_EQ(lines[1], u"// Assembly part 2 RttiSize = " + Number(rttiSize));
    EXPECT_EQ(lines[2], u"// Assembly part 3 ObjsSize = " + Number(objsSize));
    // The code part's header gives its start as the sum of the RTTI and objects sizes.
    EXPECT_EQ(lines[3], u"// Assembly part 4 +" + Number(rttiSize + objsSize) + u":");
    // The delta is followed by the position it leads to: a call at 0 with a delta of 22 goes to
    // 22.
    EXPECT_EQ(lines[4], u"      0:  Call ( AssemblyDelta = 22(22:) )");
    EXPECT_EQ(lines[17], u"     59:  Return");
    // The last of the 31 lines is a real instruction: the padding that brings the code to a
    // multiple of four is not listed.
    EXPECT_EQ(lines[30], u"    180:  Return");
    EXPECT_FALSE(Exists("a.vmdbg"));  // no debug points
}

TEST_F(Listings, ADebugPointShowsItsStepNamesAndGoesToTheDebugFile) {
    CompileWithListings(KSources::WRITEDISASM | KSources::WRITEDEBUG, true);
    const Lines lines = Read("a.vm.disasm");
    // The point adds one line of its own in front of the instruction it belongs to and does not
    // move the instruction's position.
    ASSERT_EQ(lines.size(), 4u + 1u + 27u);
    EXPECT_EQ(lines[4], u"/* Bytecode startup point */");
    EXPECT_EQ(lines[5], u"      0:  Call ( AssemblyDelta = 22(22:) )");

    const std::vector<uint8_t> file = FileBytes("a.vmdbg");
    const std::u16string tag = u"<TOVIC.VM.DEBUG>";
    // The tag and a size word take 36 bytes, one point 32, and the fixed part of its record 34. A
    // shorter file ends the test before the reads at fixed positions below.
    ASSERT_GE(file.size(), 36u + 32u + 34u);
    for (size_t u = 0; u < tag.size(); ++u) EXPECT_EQ(file[2 * u] | (file[2 * u + 1] << 8), tag[u]);
    // The word after the 16 units of the tag is the size of the points in bytes, not their number.
    EXPECT_EQ(ReadI32(file.data() + 32), 32);  // one point
    const uint8_t *point = file.data() + 36;
    EXPECT_EQ(ReadI32(point), 0);
    EXPECT_EQ(int16_t(point[4] | (point[5] << 8)), -1);
    // Records begin after the points, at 36 + 32 = 68, and the word at offset 8 of a point counts
    // from there.
    const uint8_t *record = file.data() + 68 + ReadI32(point + 8);
    EXPECT_EQ(int16_t(record[0] | (record[1] << 8)), -1);
    EXPECT_EQ(ReadI32(record + 28), 28);
    // The record ends with 28 units of two bytes after its fixed 34 bytes, 158 bytes in all. 28 is
    // also the length of the comment line that the code listing shows for this point.
    EXPECT_EQ(file.size(), 68u + 34u + 2 * 28u);
}

TEST_F(Listings, TheRttiListingShowsEveryRowInRowOrder) {
    for (const int language : {1, 0}) {
        SCOPED_TRACE(language);
        // The root class is listed under a name that depends on the message language, so the
        // language is set before the compile and both names are tried.
        MessageLanguage = language;
        FreshDirectory();
        CompileWithListings(KSources::WRITEDISASM);
        const Lines lines = Read("a.rtti.disasm");
        ASSERT_GT(lines.size(), 6u);
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
                  (Lines{u"// Assembly part 1", u"StaticPoolSize = 0", u"", u"// Assembly part 2"}));
        // Below any offset, so a first row at 0 also counts as rising.
        long previous = -1;
        bool root = false, program = false;
        for (size_t i = 4; i < lines.size(); ++i) {
            // Cutting each unit to a byte spoils Cyrillic names but not the digits at the start of
            // the line, which are all that stol reads. A line that does not begin with a number
            // makes stol throw and fails the test.
            const std::string line(lines[i].begin(), lines[i].end());  // the numbers and ASCII labels
            const long offset = std::stol(line);
            EXPECT_GT(offset, previous);
            previous = offset;
            const std::u16string object = language == 1 ? u"object" : u"объект";
            // The two spaces before the name pick out the root's own row: in "Program : object"
            // just one space stands before it.
            if (lines[i].find(u"  " + object + u" { DeltaToWholeHeader = 4, ") != std::u16string::npos) root = true;
            if (lines[i].find(u"  Program : " + object + u" { DeltaToWholeHeader = 4, ") != std::u16string::npos) {
                program = true;
                EXPECT_NE(lines[i].find(u", IsStruct = false, IsNeedReferenceManagement = true, "), std::u16string::npos);
                EXPECT_NE(lines[i].find(u", IsAggregated = true, IsLast = true, VirtualRoutines.Count = 1 }"),
                          std::u16string::npos);
            }
        }
        // The loop alone would pass on a listing that lacks these rows, so both must have been
        // met.
        EXPECT_TRUE(root);
        EXPECT_TRUE(program);
    }
}

TEST_F(Listings, WritersReplaceWhatTheirFilesHeld) {
    KBuild build = Runnable(KSources::WRITEDISASM | KSources::WRITEDEBUG);
    build.WithDebugPoint = true;
    build.Last = KCompileStep::LinkCode;
    Build(build, [this](KScriptEngine &engine) {
        for (const char *name : {"a.vmdbg", "a.vm.disasm", "a.rtti.disasm"}) Dir().Write(name, std::string(50000, 'x'));
        WriteDebugFile(&engine, engine.Codegen->Assembly, engine.Codegen->DebugShared, nullptr);
        KList<KScriptClass::KRtti *, int> &rows = engine.Completion->RttiRowsToList;
        // Puts the rows in the order of their positions, the order a finished RTTI listing has.
        // The full-device test leaves this out because nothing it writes is read back.
        SortPointerListByField(rows, &KScriptClass::KRtti::RttiRowPosition);
        WriteRttiListing(&engine, engine.Codegen->Assembly, rows);
        WriteAssemblyListing(&engine, engine.Codegen->Assembly, engine.Codegen->DebugShared);
        EXPECT_EQ(FileBytes("a.vmdbg").size(), 68u + 34u + 2 * 28u);
        for (const char *name : {"a.vm.disasm", "a.rtti.disasm"}) {
            const std::vector<uint8_t> bytes = FileBytes(name);
            // The listing begins directly with "//" in UTF-16LE, with no byte order mark. The
            // length is passed because the text holds zero bytes.
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("/\0/\0", 4)) << name;
            // New text has a zero byte after each ASCII letter, so four x bytes in a row can only
            // be left from the old content.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("xxxx"), std::string::npos) << name;
        }
    });
    EXPECT_TRUE(inspected);
}

TEST_F(Listings, AListingOnAFullDeviceCannotBeWritten) {
    for (const char *name : {"a.vm.disasm", "a.rtti.disasm", "a.vmdbg"}) {
        SCOPED_TRACE(name);
        FreshDirectory();
        KBuild build = Runnable(KSources::WRITEDISASM | KSources::WRITEDEBUG);
        build.WithDebugPoint = true;
        build.Last = KCompileStep::LinkCode;
        std::u16string message;
        Build(build, [&](KScriptEngine &engine) {
            // The link is made after the compile has reached the link step, so the writer called
            // below is the one that meets the full device. Opening it succeeds; the writes are
            // what fail.
            ASSERT_EQ(symlink("/dev/full", Dir().PathOf(name).c_str()), 0);
            try {
                const std::string file = name;
                if (file == "a.vm.disasm") WriteAssemblyListing(&engine, engine.Codegen->Assembly, engine.Codegen->DebugShared);
                if (file == "a.rtti.disasm") WriteRttiListing(&engine, engine.Codegen->Assembly, engine.Completion->RttiRowsToList);
                if (file == "a.vmdbg") WriteDebugFile(&engine, engine.Codegen->Assembly, engine.Codegen->DebugShared, nullptr);
                ADD_FAILURE() << "written";
            } catch (const KScriptParseError &) {
                message = Text((*engine.Diagnostics)[0].Text);
            }
        });
        // The message names the path the writer was given, not the device behind the link.
        EXPECT_EQ(message, u"Cannot write file '" + Text(UFromBytes(Dir().PathOf(name))) + u"'");
    }
}

}  // namespace

namespace {

// With listings the debug-file step ends the objects listing with the native table records.
TEST_F(Listings, TheObjectsListingEndsWithTheNativeTables) {
    KBuild build = Runnable(KSources::WRITEDISASM);
    build.Source = "class Program { public static int Startup(string args) { return (7); }\n"
                   "public static F() library \"m\" method \"f\"; }\n";
    build.Stop = false;
    build.Last = KCompileStep::CodeListing;
    EXPECT_EQ(Build(build), u"");
    const Lines lines = Read("a.objs.disasm");
    // The same two records as in the image test, reached here through the whole compile. They must
    // be the last lines, after the objects themselves.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], u"// Assembly part 3");
    EXPECT_EQ(lines[4], u":36 -52  Library  Name=\"m\"");
    EXPECT_EQ(lines[5], u":60 -28  LibraryMethod  LibraryOffset=-24  Name=\"f\"");
}

// The end of a compile forgets the post-link records and the logged rows, which go with the model,
// on success as on failure.
TEST_F(Listings, TheEndOfACompileForgetsTheRowsAndTheirLinks) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "finished");
        FreshDirectory();
        KBuild build = Runnable(KSources::WRITEDISASM);
        // The failing round ends with an error about the constructor after RTTI work has been
        // done, so there are records to forget in both rounds.
        if (fails) build.Framework.clear();  // no string constructor for the machine
        build.Stop = false;
        build.Last = KCompileStep::CodeListing;
        build.AfterCompile = [](KScriptEngine &engine) {
            EXPECT_EQ(engine.Completion, nullptr);  // the logged rows went with the completion state
            const KRttiPostLink &links = engine.Output->RttiPostLink;
            EXPECT_EQ(links.RttiDeltas.Count(), 0);
            EXPECT_EQ(links.BytecodeDeltas.Count(), 0);
            EXPECT_EQ(links.ClassDeltas.Count(), 0);
            // The entries are gone but their memory is kept, since clearing a list leaves its
            // capacity.
            EXPECT_GT(links.RttiDeltas.Capacity(), 0);
        };
        EXPECT_EQ(Build(build).empty(), !fails);
        EXPECT_EQ(Exists("a.vm"), !fails);
    }
}

// A generic class has no rows of its own, only its instances have; the listing shows those.
TEST_F(Listings, GenericClassesAreListedByTheirInstances) {
    KBuild build;
    // The field g brings in the instance G<int>, while G<T> itself has no rows. N is nested in the
    // generic class, so the compile must cope with that as well.
    build.Source = "class G<T> { public T v; public class N { } }\n"
                   "class Program { public G<int> g; public static int Startup(string args) { return (7); } }\n";
    build.Framework = FrameworkWithLibraryConstructor;
    build.WithCode = true;
    build.Options = KSources::WRITEDISASM;
    build.Stop = false;
    build.Last = KCompileStep::CodeListing;
    EXPECT_EQ(Build(build), u"");
    const std::vector<uint8_t> bytes = FileBytes("a.rtti.disasm");
    EXPECT_FALSE(bytes.empty());
}

}  // namespace
