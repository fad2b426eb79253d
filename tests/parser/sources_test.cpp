/*
 * Exercises a list of source files that is filled by path, with real files written into a
 * temporary directory. Adding a path takes the name check first, then opening, then decoding; a
 * duplicate or unopenable path prints a message and returns false, while malformed UTF-8 throws.
 * Each test gets its own directory and list from the fixture, and failed additions are checked by
 * the item count.
 */
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ParserTestSupport.h"
#include "core/Kexceptions.h"
#include "parser/Sources.h"
#include "support/StdoutCapture.h"
#include "support/TempDirectory.h"

namespace {

class SourcesTest : public ::testing::Test {
protected:
    // Widens byte by byte without decoding UTF-8, so it suits ASCII paths only.
    static UString U(const std::string &path) { return UString(std::u16string(path.begin(), path.end()).c_str()); }

    KTempDirectory root;
    KSources sources;
};

TEST_F(SourcesTest, AddsDecodedTextWithDirectoryAndName) {
    const std::string path = root.Write("d/main.tovic", "\xEF\xBB\xBF"
                                                        "класс A");
    ASSERT_TRUE(sources.AddFile(U(path)));
    ASSERT_EQ(sources.Count(), 1);
    const KSourceItem &item = sources[0];
    EXPECT_EQ(Text(item.FileName()), u"main.tovic");
    EXPECT_EQ(Text(item.Directory()), std::u16string(U(root.PathOf("d/")).c_str()));
    EXPECT_EQ(std::u16string(item.Text()), u"класс A");
    // The file holds 15 bytes: 3 of byte order mark, 10 for five Cyrillic letters, a space and A.
    // Length counts UTF-16 units after the mark: 5 + 1 + 1 = 7.
    EXPECT_EQ(item.Length(), 7);

    sources.Code().SelectSource(sources, 0);
    EXPECT_EQ(sources.Code().Position.Source, 0);
    EXPECT_EQ(sources.Code().FindReservedKeyword(), keyword_rows::RowClass);
    EXPECT_THROW(sources.Code().SelectSource(sources, 1), EKListError);
}

TEST_F(SourcesTest, EmptyFileIsASingleNul) {
    ASSERT_TRUE(sources.AddFile(U(root.Write("empty.tovic", ""))));
    EXPECT_EQ(sources[0].Length(), 0);
    EXPECT_EQ(sources[0].Text()[0], u'\0');
}

TEST_F(SourcesTest, DuplicateNamePrintsMessage13AndKeepsOneItem) {
    ASSERT_TRUE(sources.AddFile(U(root.Write("a/x.tovic", "a"))));
    KStdoutCapture console;
    EXPECT_FALSE(sources.AddFile(U(root.Write("b/x.tovic", "b"))));
    // Checked before the file is opened: a missing file of the same name is a duplicate too.
    EXPECT_FALSE(sources.AddFile(U(root.PathOf("c/x.tovic"))));
    EXPECT_EQ(console.Text(), "Duplicate of file name 'x.tovic' in the command line\n"
                              "Duplicate of file name 'x.tovic' in the command line\n");
    EXPECT_EQ(sources.Count(), 1);
    EXPECT_TRUE(sources.AddFile(U(root.Write("a/X.tovic", "c"))));  // names compare case-sensitively
}

TEST_F(SourcesTest, UnreadablePathsPrintMessage14WithThePathAsGiven) {
    root.Write("dir.tovic/inner", "");
    const std::string fifo = root.PathOf("fifo.tovic");
    // Opening a FIFO for reading normally blocks until a writer appears, so AddFile has to refuse
    // it without waiting or this test hangs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {root.PathOf("missing.tovic"), root.PathOf("dir.tovic"), fifo,
                                 root.PathOf("./missing.tovic")};
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        // A fresh capture per path keeps the earlier messages out of the comparison.
        KStdoutCapture console;
        EXPECT_FALSE(sources.AddFile(U(path)));
        EXPECT_EQ(console.Text(), "Cannot open file '" + path + "'\n");
    }
    EXPECT_EQ(sources.Count(), 0);
}

TEST_F(SourcesTest, InvalidUtf8LeavesNoItem) {
    ASSERT_TRUE(sources.AddFile(U(root.Write("ok.tovic", "x"))));
    try {
        // C3 announces a two-byte sequence, but the file ends there.
        sources.AddFile(U(root.Write("a/bad.tovic", "ab\xC3")));
        FAIL() << "no KUTFError";
    } catch (const KUTFError &e) {
        EXPECT_EQ(std::u16string(e.Text()), u"Invalid UTF8 sequence");
    }
    EXPECT_EQ(sources.Count(), 1);
    // Nothing half-made stays behind to block the name.
    EXPECT_TRUE(sources.AddFile(U(root.Write("b/bad.tovic", "ok"))));
    EXPECT_EQ(sources.Count(), 2);
}

TEST_F(SourcesTest, OptionFlags) {
    EXPECT_EQ(sources.Options(), 0);
    sources.SetOption(KSources::RUN);
    sources.SetOption(KSources::NOSHOWVER);
    // The second SetOption must keep the first flag; 0x11 is both combined.
    EXPECT_EQ(sources.Options(), 0x11);
    EXPECT_TRUE(sources.HasOption(KSources::RUN));
    EXPECT_FALSE(sources.HasOption(KSources::WRITEDEBUG));
}

}  // namespace
