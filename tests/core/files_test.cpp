/*
 * Checks file access on a real file system: open modes, reading and seeking, truncation, deletion,
 * names on disk and the UTF-16 stream writer, and also how paths are split. The fixture turns a
 * short name into a full path in a temporary directory, the test acts on it through KFile,
 * KStreamFile or a free function, and the result is compared with what the directory object itself
 * sees on disk. Written files are closed before their bytes are read back. A path that cannot be
 * opened gives false, while misuse, such as an unknown mode or a file that is not open, throws
 * KException.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Platform.h"
#include "support/TempDirectory.h"
#include "support/ThrownText.h"
#include "support/UText.h"

namespace {

// Each test works in a directory of its own.
class FilesTest : public ::testing::Test {
protected:
    // The on-disk path of a UTF-8 (or arbitrary bytes) name in the directory, as the system names it.
    UString Name(const std::string &name) const {
        const std::string path = dir.PathOf(name);
        // The decoding is lenient so that bytes which are not valid UTF-8 still give a name that
        // leads back to the same file.
        return PlatformDecodeLenient(path.data(), path.size());
    }

    KTempDirectory dir;
};

TEST_F(FilesTest, OpenModes) {
    KFile file;
    EXPECT_FALSE(file.Open(Name("missing"), KFile::ModeRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(Name(""), KFile::ModeRead));  // the directory itself
    EXPECT_FALSE(IsFileReadable(Name("")));

    // Unlike reading, appending creates a missing file.
    EXPECT_TRUE(file.Open(Name("new"), KFile::ModeAppend));
    EXPECT_TRUE(dir.Exists("new"));
    EXPECT_EQ(file.Write("ab", 2), 2);
    // The existing bytes are kept and writing goes on behind them, so ab and c make abc.
    EXPECT_TRUE(file.Open(Name("new"), KFile::ModeAppendRead));  // closes the first file
    EXPECT_EQ(file.Write("c", 1), 1);
    EXPECT_EQ(file.Close(), 0);
    // Closing a file that is already closed does nothing and reports success.
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(dir.Read("new"), "abc");
    EXPECT_TRUE(IsFileReadable(Name("new")));

    EXPECT_TRUE(file.Open(Name("new"), KFile::ModeRead));
    EXPECT_EQ(ThrownText<KException>([&] { file.Open(Name("new"), 3); }), "Invalid file open mode");
    // The call with the invalid mode has already closed the file opened before, so the object is
    // left without one.
    EXPECT_FALSE(file.IsOpen());

    // The count 2 puts a real NUL into the name. A system call would end the path there and open
    // the existing file new, so such a name must be refused.
    const UString withNul = Name("new") + UString(u"\0x", 2);
    EXPECT_FALSE(file.Open(withNul, KFile::ModeAppend));
}

TEST_F(FilesTest, ReadSeekTell) {
    dir.Write("data", "hello");
    KFile file;
    ASSERT_TRUE(file.Open(Name("data"), KFile::ModeRead));
    EXPECT_EQ(file.Seek(0, 2), 0);
    EXPECT_EQ(file.Tell(), 5);
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. From 5,
    // four back is 1, so a read of ten bytes gets only the four that remain, ello.
    file.Seek(-4, 1);
    char buffer[10] = {};
    EXPECT_EQ(file.Read(buffer, 10), 4);
    EXPECT_EQ(std::string(buffer), "ello");
    file.Seek(0, 0);
    EXPECT_EQ(file.Read(buffer, 2), 2);
    EXPECT_EQ(ThrownText<KException>([&] { file.Seek(0, 3); }), "Invalid file seek mode");
}

TEST_F(FilesTest, ClosedFileIsNotOpen) {
    KFile file;
    char buffer[4];
    const std::function<void()> actions[] = {
        [&] { file.Read(buffer, 4); },
        [&] { file.Write(buffer, 4); },
        [&] { file.Tell(); },
        [&] { file.Seek(0, 0); },
        [&] {
            KStreamFile stream;
            // Even an empty text throws on a stream that is not open; on an open one the same call
            // succeeds and writes nothing.
            stream.Write(UString());
        },
    };
    for (const auto &action : actions) EXPECT_EQ(ThrownText<KException>(action), "File is not open");
}

TEST_F(FilesTest, CreateTruncates) {
    dir.Write("image.vm", "old image bytes");
    KFile file;
    ASSERT_TRUE(file.Create(Name("image.vm")));
    // The old content is 15 bytes long and the new one 3, so without truncation its tail would
    // still be there.
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(dir.Read("image.vm"), "new");
    // Create makes the file but not a missing directory.
    EXPECT_FALSE(file.Create(Name("no-such-dir/x")));
}

// Large blocks are written in pieces: every byte arrives, in order, whatever the block's size.
TEST_F(FilesTest, LargeWritesKeepEveryByte) {
    // One block of exactly 256 KiB, one a byte longer, and one that is no whole multiple, so that
    // a short last piece is covered too.
    for (const int size : {256 * 1024, 256 * 1024 + 1, 3 * 256 * 1024 - 7}) {
        std::string bytes(size_t(size), '\0');
        // i * 7 alone repeats every 256 bytes, which would make all pieces of 256 KiB alike. The
        // term i / 251 shifts the pattern, so a piece written twice or out of order is noticed.
        for (int i = 0; i < size; ++i) bytes[size_t(i)] = char(i * 7 + i / 251);
        KFile file;
        ASSERT_TRUE(file.Create(Name("big")));
        EXPECT_EQ(file.Write("<", 1), 1);
        EXPECT_EQ(file.Write(bytes.data(), size), size);
        EXPECT_EQ(file.Write(">", 1), 1);
        EXPECT_EQ(file.Close(), 0);
        EXPECT_EQ(dir.Read("big"), "<" + bytes + ">") << size;
    }
}

TEST_F(FilesTest, DeleteFileIfExists) {
    // True means that no such file is left, so a missing file or even a missing directory counts
    // as success.
    EXPECT_TRUE(DeleteFileIfExists(Name("missing")));
    EXPECT_TRUE(DeleteFileIfExists(Name("no-such-dir/missing")));

    dir.Write("old.vm", "x");
    EXPECT_TRUE(DeleteFileIfExists(Name("old.vm")));
    EXPECT_FALSE(dir.Exists("old.vm"));

    // A dangling link is removed itself, not written through.
    ASSERT_EQ(symlink(dir.PathOf("target").c_str(), dir.PathOf("link").c_str()), 0);
    // The link exists but leads nowhere, so it is not readable; deletion must not take that to
    // mean there is nothing to remove.
    EXPECT_FALSE(IsFileReadable(Name("link")));
    EXPECT_TRUE(DeleteFileIfExists(Name("link")));
    EXPECT_FALSE(dir.Exists("link"));
    EXPECT_FALSE(dir.Exists("target"));
}

TEST_F(FilesTest, NamesAreUtf8OnDiskAndAnyBytesRoundTrip) {
    const UString cyrillic = Name("") + UString(u"файл.tovic");
    KFile file;
    ASSERT_TRUE(file.Open(cyrillic, KFile::ModeAppend));
    file.Close();
    EXPECT_TRUE(dir.Exists("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.tovic"));

    // The bytes FF and C0 never occur in valid UTF-8, so this name survives only if the decoding
    // can be undone exactly.
    const std::string invalid = "bad\xFF\xC0name";
    dir.Write(invalid, "z");
    EXPECT_TRUE(IsFileReadable(Name(invalid)));
    EXPECT_TRUE(DeleteFileIfExists(Name(invalid)));
    EXPECT_FALSE(dir.Exists(invalid));
}

// Both slashes and the colon of a drive end the directory, which keeps its separator, so directory
// and name together give the path again. The extension starts at the last dot of the name:
// a.b.tovic has the base a.b, and the dot in dir.v does not count.
TEST(PathsTest, Splitters) {
    const struct {
        const char16_t *path, *dir, *name, *ext, *base;
    } cases[] = {
        {u"c:\\x\\y.tovic", u"c:\\x\\", u"y.tovic", u".tovic", u"y"},
        {u"/home/u/a.b.tovic", u"/home/u/", u"a.b.tovic", u".tovic", u"a.b"},
        {u"d:a", u"d:", u"a", u"", u"a"},
        {u"dir.v\\name", u"dir.v\\", u"name", u"", u"name"},
        {u"plain", u"", u"plain", u"", u"plain"},
        {u"dir/", u"dir/", u"", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const auto &c : cases) {
        const UString path(c.path);
        EXPECT_EQ(Text(ExtractDir(path)), c.dir) << "dir";
        EXPECT_EQ(Text(ExtractName(path)), c.name) << "name";
        EXPECT_EQ(Text(ExtractExt(path)), c.ext) << "ext";
        EXPECT_EQ(Text(ExtractBaseName(path)), c.base) << "base";
    }
}

TEST_F(FilesTest, StreamWritesUtf16LeWithCrLf) {
    KStreamFile stream;
    ASSERT_TRUE(stream.Open(Name("log"), KFile::ModeAppend));
    EXPECT_TRUE(stream.WriteLine(UString(u"abc")));
    stream.Close();
    // Five units of two bytes, low byte first, with no byte order mark in front. The length is
    // given because the text contains NULs.
    EXPECT_EQ(dir.Read("log"), std::string("a\0b\0c\0\r\0\n\0", 10));

    ASSERT_TRUE(stream.Open(Name("empty"), KFile::ModeAppend));
    EXPECT_TRUE(stream.Write(UString()));
    stream.Close();
    EXPECT_EQ(dir.Read("empty"), "");

    ASSERT_TRUE(stream.Open(Name("mixed"), KFile::ModeAppend));
    EXPECT_TRUE(stream.Write(UString(u"Ж")));
    EXPECT_TRUE(stream.NewLine());
    stream.Close();
    EXPECT_EQ(dir.Read("mixed"), std::string("\x16\x04\r\0\n\0", 6));
}

}  // namespace
