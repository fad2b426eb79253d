// Number texts, formatting, case, substrings, range comparisons and UTF-16 to UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "support/UText.h"

namespace {

// Uses the stored length and not the terminator, so a stray NUL or a wrong length shows up in a
// comparison.
std::string Bytes(const AString &s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

// Runs a test body under another process locale and restores the old one.
class LocaleGuard {
public:
    // The name is copied into saved_ at once, because the text setlocale returns may be
    // overwritten by the next call, which follows in the body.
    explicit LocaleGuard(const char *name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        // A null result means the locale is not installed and the current one stays in force;
        // callers that depend on the switch ask Applied().
        applied_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool Applied() const { return applied_; }

private:
    std::string saved_;
    bool applied_;
};

// Runs one number converter and checks its contract: it returns the count of units without the
// terminator and puts a NUL right behind them. 24 units are enough for the longest text, 20 units
// for UINT64_MAX or for INT64_MIN with its sign, plus the NUL.
template <typename F> std::u16string Digits(F toText, auto value) {
    char16_t buffer[24];
    int count = toText(value, buffer);
    EXPECT_EQ(buffer[count], u'\0');
    return std::u16string(buffer, static_cast<size_t>(count));
}

TEST(DecimalTextTest, ExactOverTheWholeRange) {
    // The minimum has no positive counterpart in its own type, so a converter that simply negates
    // a negative value would overflow here.
    EXPECT_EQ(Digits(IntToText, INT32_MIN), u"-2147483648");
    EXPECT_EQ(Digits(IntToText, INT32_MAX), u"2147483647");
    EXPECT_EQ(Digits(IntToText, 0), u"0");
    EXPECT_EQ(Digits(IntToText, -7), u"-7");
    EXPECT_EQ(Digits(UIntToText, UINT32_MAX), u"4294967295");
    EXPECT_EQ(Digits(UShortToText, uint16_t{65535}), u"65535");
    EXPECT_EQ(Digits(Int64ToText, INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(Digits(UInt64ToText, UINT64_MAX), u"18446744073709551615");
}

// Digits are written two at a time from the end: every count of digits, odd and even, at the
// powers of ten and just below them, both signs, agree with the plain decimal text.
TEST(DecimalTextTest, EveryLengthAtAndAroundThePowersOfTen) {
    // The counter is 64 bits wide so that the last step, from 1000000000 to 10000000000, ends the
    // loop and does not overflow. For power 100 the values are 99, 100, 101 and 203, each with
    // both signs.
    for (int64_t power = 1; power <= 1000000000; power *= 10) {
        for (const int64_t value : {power - 1, power, power + 1, 2 * power + 3}) {
            if (value > INT32_MAX) continue;
            for (const int64_t signedValue : {value, -value}) {
                const std::string text = std::to_string(signedValue);
                // The text of std::to_string is plain ASCII here, so copying it char by char gives
                // the same UTF-16 text.
                EXPECT_EQ(Digits(IntToText, static_cast<int32_t>(signedValue)), std::u16string(text.begin(), text.end()));
                EXPECT_EQ(Digits(Int64ToText, signedValue), std::u16string(text.begin(), text.end()));
            }
        }
    }
}

UString FormatDouble(double value) {
    UString s;
    s.Format(u"%lg", value);
    return s;
}

TEST(FormatTest, GeneralDoubleIsLocaleIndependent) {
    // The table pins the rules of %lg: six significant digits, so 123456 stays whole while 1234567
    // is rounded to 1.23457e+06, and an exponent of at least two digits. A NaN is written without
    // a sign even when it is negated, while an infinity keeps its minus.
    const std::pair<double, std::u16string> cases[] = {
        {1.5, u"1.5"},
        {1e20, u"1e+20"},
        {0.001, u"0.001"},
        {1e-5, u"1e-05"},
        {123456, u"123456"},
        {1234567, u"1.23457e+06"},
        {0, u"0"},
        {-2.25, u"-2.25"},
        {std::nan(""), u"nan"},
        {-std::nan(""), u"nan"},
        {std::numeric_limits<double>::infinity(), u"inf"},
        {-std::numeric_limits<double>::infinity(), u"-inf"},
    };
    for (const char *locale : {"C", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
        LocaleGuard guard(locale);
        // A locale that is not installed is passed over, not failed. Russian and German write a
        // decimal comma, so a formatter that followed the locale would give 1,5 there.
        if (!guard.Applied()) continue;
        for (const auto &[value, text] : cases) EXPECT_EQ(Text(FormatDouble(value)), text) << locale;
    }
}

TEST(FormatTest, CharactersAndIntegers) {
    UString s;
    // Format returns the count of units written, not of bytes.
    EXPECT_EQ(s.Format(u"%lc", u'Ж'), 1);
    EXPECT_EQ(Text(s), u"Ж");
    // The zero padding counts the sign in the width, so -3 in four places is -003, and %-4d pads
    // on the right. 3000000000 does not fit an int and would come out negative if %u read it as
    // signed.
    s.Format(u"[%d|%-4d|%04d|%x|%u|%%]", -5, 7, -3, 255u, 3000000000u);
    EXPECT_EQ(Text(s), u"[-5|7   |-003|ff|3000000000|%]");
}

TEST(FormatTest, LimitsAndInvalidFormats) {
    // A result of 99 units is the longest accepted; one more unit throws and is not cut short.
    std::u16string longest(99, u'x'), tooLong(100, u'x');
    UString s;
    EXPECT_EQ(s.Format(longest.c_str()), 99);
    // An unknown conversion and one with a precision are refused with the same message as a text
    // that is too long.
    const char16_t *bad[] = {tooLong.c_str(), u"%q", u"%5.2f"};
    for (const char16_t *format : bad) {
        try {
            UString t;
            t.Format(format, 1.0);
            FAIL();
        } catch (const KException &e) {
            EXPECT_EQ(Text(e.Message()), u"'VSNPrintf' buffer is not enough");
        }
    }
}

// The width is a minimum: 42 is padded to seven places, while the nine digits of 123456789 are all
// kept. The limit on the result is 29 units here, not the 99 of Format.
TEST(FormatTest, DisasmOffset) {
    EXPECT_EQ(Text(FormatDisasmOffset(u"%7d:", 42)), u"     42:");
    EXPECT_EQ(Text(FormatDisasmOffset(u"%7d:", 123456789)), u"123456789:");
    std::u16string longest(29, u'y'), tooLong(30, u'y');
    EXPECT_EQ(FormatDisasmOffset(longest.c_str()).Length(), 29);
    EXPECT_THROW(FormatDisasmOffset(tooLong.c_str()), KException);
}

TEST(CaseTest, UnitByUnitWhateverTheLocale) {
    // Each UTF-16 unit maps to one unit, so a text never changes its length. That is why ß stays
    // as it is, its usual capital being the two letters SS, and why the surrogates of the emoji
    // pass through unchanged while the letter behind them is converted.
    const std::pair<std::u16string, std::u16string> upper[] = {
        {u"run", u"RUN"},       {u".tovic", u".TOVIC"},           {u"ёжик", u"ЁЖИК"},
        {u"straße", u"STRAßE"}, {u"\U0001F600a", u"\U0001F600A"},
    };
    for (const char *locale : {"C", "POSIX", "ru_RU.UTF-8"}) {
        // Applied() is not asked here: if the locale is missing, the one in force stays, and the
        // results must be the same under any of them.
        LocaleGuard guard(locale);
        for (const auto &[source, expected] : upper) {
            EXPECT_EQ(Text(UpperCaseString(UString(source.c_str()))), expected) << locale;
            EXPECT_EQ(Text(LowerCaseString(UString(expected.c_str()))).size(), source.size());
        }
        EXPECT_EQ(Text(LowerCaseString(UString(u"ЁЖИК.TOVIC"))), u"ёжик.tovic");
    }
}

TEST(CaseTest, RvalueIsConvertedInItsOwnBuffer) {
    UString a(u"ab"), b(u"c");
    // The sum is a fresh string whose buffer nobody else holds, which is what allows the
    // conversion in place.
    UString sum = a + b;
    UString upper = UpperCaseString(std::move(sum));
    EXPECT_TRUE(sum.IsEmpty());  // NOLINT: converted in place and taken over
    EXPECT_EQ(Text(upper), u"ABC");
    EXPECT_EQ(upper.RefCount(), 1u);

    UString named(u"name");
    // A named string is not given up, so the conversion must leave its text alone. The count of 1
    // shows that the result does not share its buffer.
    UString copy = UpperCaseString(named);
    EXPECT_EQ(Text(named), u"name");
    EXPECT_EQ(named.RefCount(), 1u);
    EXPECT_TRUE(UpperCaseString(UString()).IsEmpty());
}

TEST(SubstringTest, CutsSearchesAndCapitalizes) {
    UString abc(u"abc");
    // SubString takes a start counted from zero and a count that is cut at the end of the text:
    // from 1, ten units of abc are bc. A start equal to the length gives an empty string.
    EXPECT_EQ(Text(SubString(abc, 1, 10)), u"bc");
    EXPECT_EQ(Text(SubString(abc, 0, 2)), u"ab");
    EXPECT_TRUE(SubString(abc, 3, 1).IsEmpty());
    EXPECT_TRUE(SubString(abc, 0, 0).IsEmpty());
    // FindCharPos counts from one and keeps 0 for a character that is not found. Used as a start
    // for SubString, its result therefore points just behind the character.
    EXPECT_EQ(FindCharPos(UString(u"a=b"), u'='), 2);
    EXPECT_EQ(FindCharPos(UString(u"a=b"), u'!'), 0);
    EXPECT_EQ(Text(CapitalizeFirst(UString(u"x"))), u"X");
    EXPECT_EQ(Text(CapitalizeFirst(UString(u"ёлка"))), u"Ёлка");
    EXPECT_TRUE(CapitalizeFirst(UString()).IsEmpty());
}

TEST(RangeTest, ExactComparisons) {
    const char16_t range[] = u"name";
    // The range is half-open and has no terminator of its own, so the text must end exactly where
    // the range ends: nam is too short and names too long, though both agree up to that point.
    EXPECT_TRUE(TextEqualsRange(u"name", range, range + 4));
    EXPECT_FALSE(TextEqualsRange(u"nam", range, range + 4));
    EXPECT_FALSE(TextEqualsRange(u"names", range, range + 4));
    EXPECT_FALSE(TextEqualsRange(u"Name", range, range + 4));
    EXPECT_TRUE(TextEqualsRange(u"", range, range));
    const char16_t other[] = u"xname";
    EXPECT_TRUE(RangesEqual(range, range + 4, other + 1, other + 5));
    EXPECT_FALSE(RangesEqual(range, range + 4, other, other + 4));
    // The first three units agree; the lengths 3 and 4 alone make the ranges differ.
    EXPECT_FALSE(RangesEqual(range, range + 3, other + 1, other + 5));
}

TEST(Utf8Test, EncodesCodePoints) {
    // The first four cases take one, two, three and four bytes. A leading U+FEFF is a byte order
    // mark and is dropped, so a text of nothing else becomes empty. Its literal is written in two
    // parts because the A would otherwise be read as a further hex digit of the escape.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"A", "A"},
        {u"\u0416", "\xD0\x96"},
        {u"\u4E2D", "\xE4\xB8\xAD"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xFEFF"
         u"A",
         "A"},
        {u"\xFEFF", ""},
    };
    for (const auto &[units, bytes] : cases) {
        AString whole(units.c_str());
        EXPECT_EQ(Bytes(whole), bytes);
        EXPECT_EQ(whole.c_str()[whole.Length()], '\0');
        EXPECT_EQ(Bytes(UStringToAString(UString(units.c_str()))), bytes);
    }
    EXPECT_TRUE(AString(nullptr).IsEmpty());
    EXPECT_TRUE(AString(u"").IsEmpty());
}

TEST(Utf8Test, PrefixConversionStopsAtItsCount) {
    const char16_t text[] = u"A\u0416B";
    // The count is in UTF-16 units, not bytes: two units, A and Ж, become 1 + 2 = 3 bytes, and the
    // terminator is at index 3.
    AString prefix(text, 2);
    EXPECT_EQ(Bytes(prefix), "A\xD0\x96");
    EXPECT_EQ(prefix.c_str()[3], '\0');
    const char16_t *position = text;
    // The position is moved along by the call and ends where the counting stopped.
    EXPECT_EQ(CountUTF8Bytes(position, text + 2), 3);
    EXPECT_EQ(position, text + 2);
}

TEST(Utf8Test, InvalidUtf16BecomesKException) {
    const char16_t pair[] = u"\xD83D\xDE00";
    // The first three are a low surrogate alone, a high one at the end and a high one before an
    // ordinary letter. U+FFFE is the byte order mark read with its bytes swapped, hence the
    // message about big-endian text.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\xDC00", u"Invalid UTF16 sequence"},
        {u"a\xD800", u"Invalid UTF16 sequence"},
        {u"\xD800z", u"Invalid UTF16 sequence"},
        {u"\xFFFE"
         u"a",
         u"UTF16BE is unsupported"},
    };
    for (const auto &[units, message] : cases) {
        try {
            AString converted(units.c_str());
            FAIL();
        } catch (const KException &e) {
            EXPECT_EQ(Text(e.Message()), message);
        }
    }
    EXPECT_THROW(AString(pair, 1), KException);  // the count splits the pair
    try {
        // The limit is what four bytes can carry, 21 bits or 0x1FFFFF, and not the last Unicode
        // code point, 0x10FFFF. Called directly, the function throws KUTFError, whereas the
        // AString constructor above reports its errors as KException.
        UTF8SymbolSize(0x200000);
        FAIL();
    } catch (const KUTFError &e) {
        EXPECT_EQ(std::u16string(e.Text()), u"Invalid unicode symbol");
    }
    EXPECT_EQ(UTF8SymbolSize(0x1FFFFF), 4);
}

}  // namespace
