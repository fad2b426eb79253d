/*
 * Runs a table of byte sequences through the two passes of UTF-8 decoding: one counts the UTF-16
 * units, the other writes them. Both start from the same first byte and move the caller's cursor,
 * so it is reset between them. The count sizes the output buffer, which needs one more unit for
 * the closing NUL. Malformed input has to fail in both passes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Kexceptions.h"
#include "parser/Utf8Decoder.h"

namespace {

struct DecodeCase {
    const char *name;
    std::vector<unsigned char> bytes;  // the file's contents; the zero byte is added behind them
    std::u16string units;              // the expected text, when it decodes
    const char16_t *error;             // the expected KUTFError text, or null
};

// Built from a count, because a string made from a literal pointer would stop at the zero and be
// empty.
const std::u16string Unit0(1, u'\0');

// Broken structure and forbidden values give different errors: E2 C3 fails because C3 is no
// continuation byte, whereas ED A0 80 is well formed but yields the surrogate D800. The overlong
// C0 80 is accepted as one zero unit. Four bytes yield two units: F0 9F 98 80 is U+1F600, written
// as D83D DE00.
const DecodeCase Cases[] = {
    {"empty", {}, u"", nullptr},
    {"byte order mark alone", {0xEF, 0xBB, 0xBF}, u"", nullptr},
    {"byte order mark skipped", {0xEF, 0xBB, 0xBF, 'a'}, u"a", nullptr},
    {"byte order mark later is U+FEFF", {'a', 0xEF, 0xBB, 0xBF}, u"a\uFEFF", nullptr},
    {"two bytes", {0xC3, 0xA9}, u"\u00E9", nullptr},
    {"Cyrillic", {0xD0, 0x90}, u"\u0410", nullptr},
    {"three bytes", {0xE2, 0x82, 0xAC}, u"\u20AC", nullptr},
    {"four bytes make a pair", {0xF0, 0x9F, 0x98, 0x80}, u"\xD83D\xDE00", nullptr},
    {"largest code point", {0xF4, 0x8F, 0xBF, 0xBF}, u"\xDBFF\xDFFF", nullptr},
    {"overlong zero counts", {0xC0, 0x80}, Unit0, nullptr},
    {"zero byte inside", {'a', 0, 'b'}, u"a" + Unit0 + u"b", nullptr},
    {"surrogate value", {0xED, 0xA0, 0x80}, u"", u"Invalid unicode symbol"},
    {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, u"", u"Invalid unicode symbol"},
    {"cut off at the end", {'a', 0xC3}, u"", u"Invalid UTF8 sequence"},
    {"continuation first", {0x80}, u"", u"Invalid UTF8 sequence"},
    {"ASCII as continuation", {0xC3, 0x41}, u"", u"Invalid UTF8 sequence"},
    {"lead as continuation", {0xE2, 0xC3, 0xA9}, u"", u"Invalid UTF8 sequence"},
    {"five-byte lead", {0xF8, 0x88, 0x80, 0x80, 0x80}, u"", u"Invalid UTF8 sequence"},
    {"lead FF", {0xFF}, u"", u"Invalid UTF8 sequence"},
    // Runs of eight ASCII bytes and more beside other sequences, and breaks after such runs.
    {"ASCII run of eight", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, u"abcdefgh", nullptr},
    {"ASCII runs around Cyrillic",
     {'0', '1', '2', '3', '4', '5', '6', '7', '8', 0xD0, 0x90, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'},
     u"012345678\u0410abcdefghi", nullptr},
    {"pair after a long ASCII run", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xF0, 0x9F, 0x98, 0x80},
     u"abcdefgh\xD83D\xDE00", nullptr},
    {"cut off after a long ASCII run", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0xC3}, u"",
     u"Invalid UTF8 sequence"},
    {"continuation inside a long ASCII run", {'a', 'b', 'c', 'd', 'e', 0x80, 'g', 'h', 'i', 'j'}, u"",
     u"Invalid UTF8 sequence"},
};

TEST(Utf8Decoder, DecodesTheTableOfByteSequences) {
    for (const DecodeCase &c : Cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = c.bytes;
        bytes.push_back(0);
        const unsigned char *begin = bytes.data();
        // The end excludes the added zero, so a sequence cut off by the end of the text has a zero
        // behind it, which is no continuation byte.
        const unsigned char *end = begin + c.bytes.size();

        const unsigned char *cursor = begin;
        if (c.error != nullptr) {
            try {
                CountUtf8Units(&cursor, end);
                // FAIL leaves the whole test function, so the remaining rows are not run.
                FAIL() << "counting did not fail";
            } catch (const KUTFError &e) {
                EXPECT_EQ(std::u16string(e.Text()), std::u16string(c.error));
            }
            cursor = begin;
            // Large enough for any row, as UTF-8 gives at most one unit per byte.
            std::vector<char16_t> out(bytes.size() + 1);
            char16_t *o = out.data();
            EXPECT_THROW(DecodeUtf8(&cursor, end, &o), KUTFError);
            continue;
        }
        const int length = CountUtf8Units(&cursor, end);
        EXPECT_EQ(cursor, end);
        // An ASSERT, because the buffer and the index checks below depend on this length.
        ASSERT_EQ(length, int(c.units.size()));

        // Filled with question marks so that a NUL found at the end must have been written by the
        // decoder.
        std::vector<char16_t> out(size_t(length) + 1, u'?');
        char16_t *o = out.data();
        cursor = begin;
        EXPECT_EQ(DecodeUtf8(&cursor, end, &o), length + 1);  // the NUL is written and counted
        EXPECT_EQ(o, out.data() + length + 1);
        // The explicit length keeps zero units inside the text in the comparison.
        EXPECT_EQ(std::u16string(out.data(), size_t(length)), c.units);
        EXPECT_EQ(out[size_t(length)], u'\0');
    }
}

}  // namespace
