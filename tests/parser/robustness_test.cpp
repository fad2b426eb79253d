// Robustness of the front end against arbitrary source bytes. The UTF-8 decoder must decode or
// throw KUTFError, count exactly what it then writes and never read or write past its buffers;
// the reader's operations on any text must end normally or with KScriptParseError after a stored
// diagnostic, keep their positions inside the text and never read past its NUL. Buffers are
// allocated to their exact size so that the sanitizer catches any access beyond them. Every case
// comes from a fixed seed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "parser/Code.h"
#include "parser/Sources.h"
#include "parser/Utf8Decoder.h"
#include "support/TempDirectory.h"

namespace {

// The number of cases of a test: `n`, times TOVIC_ROBUSTNESS_SCALE when that is set (for a longer
// search outside the regular runs).
uint32_t Scaled(uint32_t n) {
    const char *scale = std::getenv("TOVIC_ROBUSTNESS_SCALE");
    return scale != nullptr && std::atoi(scale) > 0 ? n * static_cast<uint32_t>(std::atoi(scale)) : n;
}

// Deterministic randomness: std::mt19937 is the same everywhere, distributions are not.
class Random {
public:
    explicit Random(uint32_t seed) : gen(seed) {}
    uint32_t Word() { return static_cast<uint32_t>(gen()); }
    uint32_t Below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Word() % n); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }

private:
    std::mt19937 gen;
};

std::string Hex(const std::vector<unsigned char> &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
        text += ' ';
    }
    return text;
}

// ---- UTF-8 ----------------------------------------------------------------------------------

void AppendUtf8(std::vector<unsigned char> &bytes, uint32_t c) {
    if (c < 0x80) {
        bytes.push_back(static_cast<unsigned char>(c));
    } else if (c < 0x800) {
        bytes.push_back(static_cast<unsigned char>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.push_back(static_cast<unsigned char>(0xE0 | (c >> 12)));
        bytes.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else {
        bytes.push_back(static_cast<unsigned char>(0xF0 | (c >> 18)));
        bytes.push_back(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        bytes.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string &units, uint32_t c) {
    if (c < 0x10000) {
        units.push_back(static_cast<char16_t>(c));
    } else {
        units.push_back(static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF)));
    }
}

// A code point that is valid in a source: ASCII mostly, then Cyrillic, the rest of the BMP
// around the surrogates, and the supplementary planes.
uint32_t RandomCodePoint(Random &r) {
    switch (r.Below(6)) {
    case 0:
    case 1:
        return r.Below(0x80);
    case 2:
        return 0x400 + r.Below(0x100);
    case 3:
        return 0x80 + r.Below(0xD800 - 0x80);
    case 4:
        return 0xE000 + r.Below(0x10000 - 0xE000);
    default:
        return 0x10000 + r.Below(0x110000 - 0x10000);
    }
}

// Bytes that stress the decoder: leads of every length (F8..FF included), continuation bytes,
// zeros, byte-order marks, cut sequences.
std::vector<unsigned char> RandomBytes(Random &r) {
    std::vector<unsigned char> bytes;
    if (r.OneIn(4)) bytes = {0xEF, 0xBB, 0xBF};
    for (uint32_t n = r.Below(24); n > 0; --n) {
        switch (r.Below(6)) {
        case 0:
            bytes.push_back(static_cast<unsigned char>(r.Below(0x80)));
            break;
        case 1:
            bytes.push_back(static_cast<unsigned char>(0x80 + r.Below(0x40)));
            break;
        case 2:
            bytes.push_back(static_cast<unsigned char>(0xC0 + r.Below(0x40)));
            break;
        case 3:
            bytes.push_back(0);
            break;
        default:
            AppendUtf8(bytes, RandomCodePoint(r));
            if (r.OneIn(3)) bytes.pop_back();
        }
    }
    return bytes;
}

// Decodes `bytes` as a source file is decoded: exact buffers, the zero byte behind the contents.
// Returns the text or the KUTFError text; checks that counting and decoding agree.
struct Decoded {
    bool ok = false;
    std::u16string text;
    std::u16string error;
};

Decoded Decode(const std::vector<unsigned char> &bytes, const std::string &name) {
    Decoded result;
    const size_t size = bytes.size();
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[size + 1]);
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    buffer[size] = 0;
    const unsigned char *const end = buffer.get() + size;

    const unsigned char *cursor = buffer.get();
    int length = 0;
    try {
        length = CountUtf8Units(&cursor, end);
    } catch (const KUTFError &e) {
        result.error = e.Text();
    }
    EXPECT_TRUE(result.error.empty() || result.error == u"Invalid UTF8 sequence" ||
                result.error == u"Invalid unicode symbol")
        << name;

    cursor = buffer.get();
    const size_t capacity = result.error.empty() ? size_t(length) + 1 : size + 1;  // enough for any text
    const std::unique_ptr<char16_t[]> text(new char16_t[capacity]);
    char16_t *out = text.get();
    try {
        const int written = DecodeUtf8(&cursor, end, &out);
        EXPECT_TRUE(result.error.empty()) << name << ": counting failed, decoding did not";
        EXPECT_EQ(written, length + 1) << name;
        EXPECT_EQ(out, text.get() + written) << name;
        EXPECT_EQ(cursor, end + 1) << name;
        EXPECT_EQ(text[length], 0) << name;
        result.ok = true;
        result.text.assign(text.get(), size_t(length));
    } catch (const KUTFError &e) {
        EXPECT_EQ(std::u16string(e.Text()), result.error) << name << ": decoding failed unlike counting";
    }
    return result;
}

TEST(Robustness, RandomBytesDecodeOrFailWithTheDecodersError) {
    int decoded = 0;
    for (uint32_t seed = 0; seed < Scaled(5000); ++seed) {
        Random r(seed);
        const std::vector<unsigned char> bytes = RandomBytes(r);
        decoded += Decode(bytes, "seed " + std::to_string(seed) + ": " + Hex(bytes)).ok;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(decoded, 0);
}

// Valid texts decode to their code points; a damaged copy decodes or fails cleanly.
TEST(Robustness, DamagedUtf8DecodesOrFailsCleanly) {
    for (uint32_t seed = 0; seed < Scaled(3000); ++seed) {
        Random r(10000 + seed);
        std::vector<unsigned char> bytes;
        std::u16string expected;
        for (uint32_t n = r.Below(16); n > 0; --n) {
            const uint32_t c = RandomCodePoint(r);
            AppendUtf8(bytes, c);
            AppendUtf16(expected, c);
        }
        if (!expected.empty() && expected[0] == 0xFEFF) expected.erase(0, 1);  // a leading byte-order mark is skipped
        const std::string name = "seed " + std::to_string(10000 + seed);
        const Decoded valid = Decode(bytes, name);
        EXPECT_TRUE(valid.ok && valid.text == expected) << name << ": " << Hex(bytes);

        for (uint32_t damage = 1 + r.Below(3); damage > 0 && !bytes.empty(); --damage) {
            const uint32_t at = r.Below(bytes.size());
            switch (r.Below(4)) {
            case 0:
                bytes[at] ^= static_cast<unsigned char>(1u << r.Below(8));
                break;
            case 1:
                bytes.erase(bytes.begin() + at);
                break;
            case 2:
                bytes.insert(bytes.begin() + at, static_cast<unsigned char>(r.Word()));
                break;
            default:
                bytes.resize(at);
            }
        }
        Decode(bytes, name + " damaged: " + Hex(bytes));
        if (::testing::Test::HasFailure()) return;
    }
}

// Source files of random bytes are added with the decoder's text, or refused with nothing added.
TEST(Robustness, SourceFilesOfRandomBytesAreAddedWholeOrNotAtAll) {
    const KTempDirectory root;
    KSources sources;
    for (uint32_t seed = 0; seed < Scaled(300); ++seed) {
        Random r(40000 + seed);
        const std::vector<unsigned char> bytes = RandomBytes(r);
        const std::string name = "s" + std::to_string(seed) + ".tovic";
        const std::string path = root.Write(name, std::string(bytes.begin(), bytes.end()));
        const Decoded expected = Decode(bytes, name);
        const int before = sources.Count();
        try {
            EXPECT_TRUE(sources.AddFile(UString(std::u16string(path.begin(), path.end()).c_str()))) << name;
            ASSERT_EQ(sources.Count(), before + 1) << name;
            const KSourceItem &item = sources[before];
            EXPECT_TRUE(expected.ok) << name;
            EXPECT_EQ(std::u16string(item.Text(), size_t(item.Length())), expected.text) << name;
            EXPECT_EQ(item.Text()[item.Length()], 0) << name;
        } catch (const KUTFError &e) {
            EXPECT_EQ(std::u16string(e.Text()), expected.error) << name;
            EXPECT_EQ(sources.Count(), before) << name;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// ---- The reader -----------------------------------------------------------------------------

// Fragments of source text: keywords of both languages, names, numbers, comment marks, blanks and
// line ends, punctuation, and units the lexer must pass over or refuse.
const char16_t *const Fragments[] = {
    u"класс",
    u"class",
    u"иначе",
    u"если",
    u"else",
    u"if",
    u"возврат",
    u"return",
    u"value",
    u"Имя",
    u"name_1",
    u"_",
    u"Ёлка",
    u"x",
    u"12",
    u"7.",
    u"3.25",
    u"4294967296",
    u"0.000000000001",
    u"99999999999999999999999999.5",
    u"/*",
    u"*/",
    u"//",
    u"/",
    u"*",
    u" ",
    u"\t",
    u"\r",
    u"\n",
    u"\r\n",
    u"{",
    u"}",
    u"(",
    u")",
    u";",
    u",",
    u".",
    u"=",
    u"<",
    u">",
    u"[",
    u"]",
    u":",
    u"\"",
    u"'",
    u"\0",
    u"\xD83D\xDE00",
    u"\xD800",
    u"\xFEFF",
    u"\x0401",
};

std::u16string RandomText(Random &r) {
    std::u16string text;
    for (uint32_t n = r.Below(20); n > 0; --n) {
        const char16_t *fragment = Fragments[r.Below(std::size(Fragments))];
        // u"\0" has no units before its NUL: it stands for the unit 0 inside a text.
        text += fragment[0] == 0 ? std::u16string(1, u'\0') : std::u16string(fragment);
    }
    return text;
}

// The text in a block of exactly its length and a NUL.
struct ExactText {
    explicit ExactText(const std::u16string &text) : units(new char16_t[text.size() + 1]), length(int(text.size())) {
        std::copy(text.begin(), text.end(), units.get());
        units[text.size()] = 0;
    }
    std::unique_ptr<char16_t[]> units;
    int length;
};

bool InText(const KCode &code, const char16_t *p) { return p >= code.TextBegin && p <= code.TextEnd; }

// The reader's state stays inside its text.
void ExpectSoundState(const KCode &code, const std::string &name) {
    EXPECT_TRUE(InText(code, code.Position.Pointer)) << name;
    EXPECT_GE(code.Position.Line, 1) << name;
    EXPECT_GE(code.Position.Column, 1) << name;
    for (const KSourcePosition *end : {&code.LastToken.Begin, &code.LastToken.End})
        EXPECT_TRUE(end->Pointer == nullptr || InText(code, end->Pointer)) << name;
}

// One random reader operation; its name is appended to `log`.
void RandomOperation(KCode &code, Random &r, std::string &log) {
    switch (r.Below(12)) {
    case 0:
        log += " skip";
        code.SkipBlanks();
        break;
    case 1:
        log += " keyword";
        code.FindReservedKeyword();
        break;
    case 2: {
        const int row = int(r.Below(KeywordRowCount));
        log += " row" + std::to_string(row);
        code.MatchKeyword(row);
        break;
    }
    case 3:
    case 4: {
        const bool report = r.OneIn(2), keepStart = r.OneIn(4);
        log += std::string(" name") + (report ? "!" : "") + (keepStart ? "@" : "");
        code.ReadIdentifier(report, keepStart);
        break;
    }
    case 5: {
        KCode::KNumber number;
        const int expected = int(r.Below(3));
        log += " number" + std::to_string(expected);
        code.ReadNumber(number, expected);
        break;
    }
    case 6:
    case 7: {
        const uint32_t set = r.Below(std::size(KCode::LexemeSets));
        const bool whole = r.OneIn(2), record = r.OneIn(2), report = r.OneIn(3);
        log += " set" + std::to_string(set);
        code.MatchLexemeSet(KCode::LexemeSets[set], whole, record, report);
        break;
    }
    case 8: {
        const uint32_t first = r.Below(std::size(KCode::LexemeSets)), second = r.Below(std::size(KCode::LexemeSets));
        log += " sets" + std::to_string(first) + "," + std::to_string(second);
        code.MatchEitherLexemeSet(KCode::LexemeSets[first], KCode::LexemeSets[second], r.OneIn(2), r.OneIn(3),
                                  r.OneIn(2));
        break;
    }
    case 9: {
        const char16_t *literal = KCode::Lexemes[r.Below(std::size(KCode::Lexemes))];
        log += " literal";
        if (r.OneIn(2))
            code.MatchLiteral(literal, r.OneIn(2));
        else
            code.PeekLiteral(literal);
        break;
    }
    case 10: {
        const char16_t unit = r.OneIn(2) ? u'\n' : KCode::Lexemes[r.Below(std::size(KCode::Lexemes))][0];
        log += " scan";
        code.ScanToChar(unit);
        break;
    }
    default: {
        // A parser's look-ahead: a copy reads on and is dropped.
        log += " copy";
        KCode copy = code;
        copy.FindReservedKeyword();
        copy.ReadIdentifier(false, false);
        ExpectSoundState(copy, log);
    }
    }
}

// Runs random operations over the text until it is read to its end or an error ends the read.
// Returns true when an error ended it.
bool ReadRandomly(const std::u16string &source, Random &r, const std::string &name) {
    const ExactText text(source);
    KDiagnostics messages;
    KCode code(messages);
    code.SetText(text.units.get(), text.length, 0);
    std::string log = name + ":";
    int still = 0;
    for (int step = 0; step < 400 && !code.AtEnd(); ++step) {
        const char16_t *before = code.Position.Pointer;
        try {
            RandomOperation(code, r, log);
        } catch (const KScriptParseError &) {
            EXPECT_GT(messages.Count(), 0) << log << ": an error without a diagnostic";
            for (const KStoredMessage &message : messages)
                EXPECT_TRUE(message.Lexeme.Begin.Pointer == nullptr || InText(code, message.Lexeme.Begin.Pointer))
                    << log;
            return true;
        }
        ExpectSoundState(code, log);
        if (::testing::Test::HasFailure()) return false;
        // A parser moves on over what it cannot use: consume the unit at the position now and then.
        still = code.Position.Pointer == before ? still + 1 : 0;
        if (still >= 3 && !code.AtEnd()) {
            code.ScanToChar(*code.Position.Pointer);
            still = 0;
        }
    }
    EXPECT_EQ(messages.Count(), 0) << log << ": a diagnostic without an error";
    return false;
}

TEST(Robustness, ReaderOperationsOnRandomTextsEndCleanly) {
    int errors = 0;
    const uint32_t texts = Scaled(3000);
    for (uint32_t seed = 0; seed < texts; ++seed) {
        Random r(20000 + seed);
        errors += ReadRandomly(RandomText(r), r, "seed " + std::to_string(20000 + seed));
        if (::testing::Test::HasFailure()) return;
    }
    // Both ways of ending must occur, or the texts test little.
    EXPECT_GT(errors, 0);
    EXPECT_LT(errors, int(texts));
}

// Texts of arbitrary units, the decoder's output of random bytes included.
TEST(Robustness, ReaderOperationsOnArbitraryUnitsEndCleanly) {
    for (uint32_t seed = 0; seed < Scaled(1500); ++seed) {
        Random r(30000 + seed);
        std::u16string text;
        for (uint32_t n = r.Below(32); n > 0; --n)
            text.push_back(static_cast<char16_t>(r.OneIn(2) ? r.Below(0x80) : r.Word()));
        ReadRandomly(text, r, "seed " + std::to_string(30000 + seed));
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
