// The Linux platform layer: lenient UTF-8 at the process boundary, language choice, clock,
// program path, console writer and number text.
#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#include <wctype.h>

#include "core/Platform.h"
#include "support/StdoutCapture.h"
#include "support/UText.h"

namespace {

// Passes the length explicitly, so the count decides where the text ends, even in the middle of a
// surrogate pair.
std::string Encode(const std::u16string &units) { return PlatformEncodeLenient(units.data(), units.size()); }

// Units from DC80 to DCFF stand for single raw bytes and become their low eight bits, so DC80
// gives 80. DC00 and DFFF lie outside that range and, like other unpaired surrogates, become
// U+FFFD, the bytes EF BF BD.
TEST(PlatformEncodingTest, LenientEncoding) {
    EXPECT_EQ(Encode(u"a\u0416\xD83D\xDE00"), "a\xD0\x96\xF0\x9F\x98\x80");
    EXPECT_EQ(Encode(u"\xDC80\xDCFF"), "\x80\xFF");  // escaped bytes go back as bytes
    // The literal is split because a hex escape takes in each hex digit that follows it, so the
    // letter a would become part of the escape.
    EXPECT_EQ(Encode(u"\xD800"
                     u"a"),
              "\xEF\xBF\xBD"
              "a");  // other lone surrogates
    EXPECT_EQ(Encode(u"\xDC00\xDFFF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Encode(u"\xD83D"), "\xEF\xBF\xBD");  // a pair cut by the count
}

// The reverse of the escaping above: a byte b that is not part of valid UTF-8 becomes the unit
// DC00 + b, so FF gives DCFF. Each byte of a malformed sequence is escaped separately, which is
// why ED A0 80 gives three units.
TEST(PlatformEncodingTest, LenientDecoding) {
    EXPECT_EQ(Text(PlatformDecodeLenient("a\xD0\x96\xF0\x9F\x98\x80", 7)), u"a\u0416\xD83D\xDE00");
    EXPECT_EQ(Text(PlatformDecodeLenient("\xFF"
                                         "a\xC0\xAF",
                                         4)),
              u"\xDCFF"
              u"a\xDCC0\xDCAF");                                                       // overlong
    EXPECT_EQ(Text(PlatformDecodeLenient("\xED\xA0\x80", 3)), u"\xDCED\xDCA0\xDC80");  // surrogate
    EXPECT_EQ(Text(PlatformDecodeLenient("\xD0", 1)), u"\xDCD0");                      // cut off
    EXPECT_TRUE(PlatformDecodeLenient("", 0).IsEmpty());
}

TEST(PlatformEncodingTest, AnyBytesSurviveTheRoundTrip) {
    std::string bytes;
    // Starts at 1, so the zero byte is not part of this round trip.
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    // Adds a code point above U+10FFFF, a sequence cut short, a valid four-byte character and
    // Cyrillic letters, so escaped and properly decoded parts stand next to each other.
    bytes += "\xF4\x90\x80\x80 \xE2\x82 \xF0\x9F\x98\x80 файл.tovic";
    UString decoded = PlatformDecodeLenient(bytes.data(), bytes.size());
    EXPECT_EQ(PlatformEncodeLenient(decoded), bytes);
}

// Sets or unsets the locale variables for one test and restores them after it.
class LocaleEnvironment : public ::testing::Test {
protected:
    // Listed in order of precedence; the position also links a name to its entry in saved_.
    static constexpr const char *kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char *value = std::getenv(kNames[i]);
            // Copies the value, since later setenv calls may invalidate the pointer from getenv.
            // An unset variable is kept apart from one that is set but empty, so TearDown can
            // restore either state.
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    static void Set(const char *name, const char *value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    std::optional<std::string> saved_[3];
};

TEST_F(LocaleEnvironment, LanguageFromFirstNonEmptyVariable) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        bool russian;
    };
    // The first variable that is not empty decides alone: 'C' in LC_ALL hides a Russian LANG,
    // while empty strings are passed over. The language part must be exactly 'ru', so 'ru_UA@euro'
    // counts and 'rus' does not.
    const Case cases[] = {
        {nullptr, nullptr, "ru_RU.UTF-8", true},
        {"C", nullptr, "ru_RU.UTF-8", false},
        {nullptr, "ru_RU.UTF-8", "C", true},
        {nullptr, nullptr, nullptr, false},
        {"", "", "ru", true},
        {"ru_UA@euro", nullptr, "en_US", true},
        {nullptr, nullptr, "rus", false},
        {nullptr, nullptr, "en_US.UTF-8", false},
    };
    for (const Case &c : cases) {
        // All three are set or unset for each row, so nothing remains from the row before.
        Set("LC_ALL", c.lcAll);
        Set("LC_MESSAGES", c.lcMessages);
        Set("LANG", c.lang);
        EXPECT_EQ(PlatformUserLanguageIsRussian(), c.russian)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(PlatformTest, ClockAndProgramPath) {
    uint32_t first = PlatformTickCount();
    usleep(20000);
    // Unsigned subtraction gives the right difference even if the counter wraps between the two
    // readings.
    uint32_t elapsed = PlatformTickCount() - first;
    // The limits also pin the unit: a 20 ms sleep reads as about 20 in milliseconds, but as about
    // 20000 in microseconds, which the upper limit refuses. The lower limit leaves room for a
    // coarse clock.
    EXPECT_GE(elapsed, 15u);
    EXPECT_LT(elapsed, 5000u);

    std::u16string path = Text(PlatformProgramPath("ignored"));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], u'/');
    // Ties the test to the name of its executable; renaming the test program means changing this
    // text.
    EXPECT_NE(path.find(u"tovic_core_tests"), std::u16string::npos);
}

// Preparing the heap is only a hint: allocations before and after it keep their bytes, also when
// it is asked twice.
TEST(PlatformTest, PreparedHeapKeepsAllocations) {
    std::string before(100000, 'a');
    PlatformPrepareLargeHeap(size_t(8) << 20);
    PlatformPrepareLargeHeap(size_t(8) << 20);
    std::vector<std::string> blocks;
    // Lengths run from 1000 to 1000 + 199 * 37 = 8363 and the letters cycle through the alphabet,
    // so neighbouring blocks differ and an overlap would show.
    for (int k = 0; k < 200; ++k) blocks.emplace_back(size_t(1000 + k * 37), char('a' + k % 26));
    EXPECT_EQ(before, std::string(100000, 'a'));
    for (int k = 0; k < 200; ++k) EXPECT_EQ(blocks[size_t(k)], std::string(size_t(1000 + k * 37), char('a' + k % 26)));
}

// Following the heap's growth is a hint too: blocks from a grown heap and a block mapped on its own
// keep their bytes.
TEST(PlatformTest, FollowedHeapGrowthKeepsAllocations) {
    PlatformPrepareLargeHeap(size_t(8) << 20);
    std::vector<std::string> blocks;
    // 64 blocks of at least 200000 bytes come to 12.8 million, more than the 8 MiB asked for
    // above, so the prepared room alone cannot hold them.
    for (int k = 0; k < 64; ++k) {
        blocks.emplace_back(size_t(200000 + k), char('a' + k % 26));
        PlatformFollowHeapGrowth(blocks.back().data(), blocks.back().size());
    }
    std::string mapped(size_t(40) << 20, 'm');
    PlatformFollowHeapGrowth(mapped.data(), mapped.size());
    for (int k = 0; k < 64; ++k) EXPECT_EQ(blocks[size_t(k)], std::string(size_t(200000 + k), char('a' + k % 26)));
    EXPECT_EQ(mapped, std::string(size_t(40) << 20, 'm'));
}

TEST(PlatformTest, LocaleKeepsNumbersInCForm) {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    PlatformInitLocale();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(PlatformTest, LocaleForNativeCodeIsSetOnce) {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    PlatformInitLocaleForNativeCode();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // A later call leaves the locale as the process has set it since.
    std::setlocale(LC_CTYPE, "C");
    // Had this call set the locale again, LC_CTYPE could have changed from the 'C' chosen just
    // before.
    PlatformInitLocaleForNativeCode();
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(PlatformTest, DoubleTextFitsOrFails) {
    char16_t out[8];
    // Returns the number of units written. It is asserted because the next line reads that many.
    ASSERT_EQ(PlatformFormatDouble(1.5, out, 8), 3);
    EXPECT_EQ(std::u16string(out, 3), u"1.5");
    // 1e20 takes five units. A buffer of exactly five is enough, so no room for a terminator is
    // needed, and with four the call returns -1.
    EXPECT_EQ(PlatformFormatDouble(1e20, out, 5), 5);
    EXPECT_EQ(PlatformFormatDouble(1e20, out, 4), -1);
}

// The mapping takes one unit and returns one unit, so a text keeps its length. The capital form of
// 'ß' is commonly two letters, so it stays as it is, and halves of surrogate pairs come back
// unchanged.
TEST(PlatformTest, CaseMappingKeepsSurrogatesAndLength) {
    EXPECT_EQ(PlatformToUpper(u'ё'), u'Ё');
    EXPECT_EQ(PlatformToLower(u'Ж'), u'ж');
    EXPECT_EQ(PlatformToUpper(u'ß'), u'ß');
    EXPECT_EQ(PlatformToUpper(0xD801), 0xD801);
    EXPECT_EQ(PlatformToLower(0xDC00), 0xDC00);
    EXPECT_EQ(PlatformToUpper(u'7'), u'7');
}

// ASCII is mapped without the C library's tables: it must map exactly as they do.
TEST(PlatformTest, AsciiCaseMappingIsTheUnicodeTables) {
    // A separate locale object gives access to the Unicode tables without changing the locale of
    // the process. A null result means the system does not have this locale, and the test is
    // skipped.
    const locale_t tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (tables == static_cast<locale_t>(0)) GTEST_SKIP() << "no C.UTF-8 tables";
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        EXPECT_EQ(PlatformToUpper(unit), static_cast<char16_t>(towupper_l(unit, tables))) << int(unit);
        EXPECT_EQ(PlatformToLower(unit), static_cast<char16_t>(towlower_l(unit, tables))) << int(unit);
    }
    freelocale(tables);
}

TEST(ConsoleTest, WritesUtf8LinesWhateverTheLocale) {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    // Under the 'C' locale, output that relied on the C library's conversion could not be counted
    // on to produce UTF-8.
    std::setlocale(LC_ALL, "C");
    std::string bytes = CaptureStdout([] {
        PlatformWriteConsoleLine(u"Привет");
        PlatformWriteConsoleLine(u"lone \xD800 unit");
        // The text is passed without a length, so it ends at the first zero unit and 'hidden' must
        // not appear.
        PlatformWriteConsoleLine(u"after\0hidden");
        PlatformWriteConsoleLine(u"");
        PlatformWriteConsoleLine(u"byte \xDCFF");
    });
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(bytes, "Привет\nlone \xEF\xBF\xBD unit\nafter\n\nbyte \xFF\n");
    EXPECT_EQ(PlatformConsoleLineBytes(u"ё"), "\xD1\x91\n");
    // A null text counts as an empty line and not as an error.
    EXPECT_EQ(PlatformConsoleLineBytes(nullptr), "\n");
}

// By default stdio buffers output fully when it does not go to a terminal, so the line break alone
// would not send the text; the writer has to flush.
TEST(ConsoleTest, EachLineIsFlushedAtOnce) {
    std::string bytes = CaptureStdout([] {
        PlatformWriteConsoleLine(u"first");
        // Bypasses stdio: appears after "first" only when that line was already flushed.
        (void)!write(fileno(stdout), "raw\n", 4);
        PlatformWriteConsoleLine(u"second");
    });
    EXPECT_EQ(bytes, "first\nraw\nsecond\n");
}

}  // namespace
