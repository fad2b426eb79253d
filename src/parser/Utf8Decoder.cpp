#include "parser/Utf8Decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Kexceptions.h"

namespace {

constexpr char16_t InvalidSequence[] = u"Invalid UTF8 sequence";
constexpr char16_t InvalidSymbol[] = u"Invalid unicode symbol";

[[noreturn]] void Fail(const char16_t *text) { throw KUTFError(text); }

const unsigned char *SkipByteOrderMark(const unsigned char *cursor, const unsigned char *end) {
    if (end - cursor >= 3 && cursor[0] == 0xEF && cursor[1] == 0xBB && cursor[2] == 0xBF) return cursor + 3;
    return cursor;
}

// Reads one code point at `cursor` and moves past it. Longer forms than a value needs (C0 80) are
// accepted; leads F8..FF, surrogate values and values above U+10FFFF are not.
uint32_t ReadCodePoint(const unsigned char *&cursor) {
    const unsigned char lead = *cursor++;
    uint32_t value;
    int continuations;
    if (lead < 0x80) return lead;
    if (lead < 0xC0) Fail(InvalidSequence);
    if (lead < 0xE0) {
        value = lead & 0x1Fu;
        continuations = 1;
    } else if (lead < 0xF0) {
        value = lead & 0x0Fu;
        continuations = 2;
    } else if (lead < 0xF8) {
        value = lead & 0x07u;
        continuations = 3;
    } else {
        Fail(InvalidSequence);
    }
    for (; continuations > 0; --continuations) {
        // The zero byte behind the contents is no continuation, so this never reads past it.
        const unsigned char next = *cursor;
        if ((next & 0xC0) != 0x80) Fail(InvalidSequence);
        value = (value << 6) | (next & 0x3Fu);
        ++cursor;
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) Fail(InvalidSymbol);
    return value;
}

int UnitsOf(uint32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

// Sources are mostly ASCII: eight bytes at a time are passed while none of them has its top bit set.
constexpr size_t AsciiRun = 8;

bool AsciiRunAt(const unsigned char *p) {
    uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return (bytes & 0x8080808080808080u) == 0;
}

}  // namespace

int CountUtf8Units(const unsigned char **cursor, const unsigned char *end) {
    const unsigned char *p = SkipByteOrderMark(*cursor, end);
    int64_t units = 0;
    while (p < end) {
        if (end - p >= ptrdiff_t(AsciiRun) && AsciiRunAt(p)) {
            p += AsciiRun;
            units += AsciiRun;
            continue;
        }
        units += UnitsOf(ReadCodePoint(p));
    }
    *cursor = end;
    // Every byte gives at most one unit, so the count fits whenever the byte count does.
    return static_cast<int>(units);
}

int DecodeUtf8(const unsigned char **cursor, const unsigned char *end, char16_t **out) {
    const unsigned char *p = SkipByteOrderMark(*cursor, end);
    char16_t *o = *out;
    while (p <= end) {
        if (end - p >= ptrdiff_t(AsciiRun) && AsciiRunAt(p)) {
            for (size_t i = 0; i < AsciiRun; ++i) o[i] = p[i];
            p += AsciiRun;
            o += AsciiRun;
            continue;
        }
        const uint32_t value = ReadCodePoint(p);
        if (value <= 0xFFFF) {
            *o++ = static_cast<char16_t>(value);
        } else {
            const uint32_t v = value - 0x10000;
            *o++ = static_cast<char16_t>(0xD800 | (v >> 10));
            *o++ = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
        }
    }
    const int written = static_cast<int>(o - *out);
    *cursor = p;
    *out = o;
    return written;
}
