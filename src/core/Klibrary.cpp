// Text conversions: decimal texts, printf-style formatting, case, substrings, raw range
// comparisons and the UTF-16 to UTF-8 conversion.
#include <cstdarg>
#include <cstring>

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "core/Platform.h"

// ---- decimal text --------------------------------------------------------------------------

// Digits counted first and written from the end, two at a time: no reversal, and 32-bit
// arithmetic for the magnitudes of ints (every number a script turns into text).
static int Magnitude32ToText(uint32_t magnitude, bool negative, char16_t *buffer) noexcept {
    // The two digits of a value n from 0 to 99 sit at places 2n and 2n + 1, so 34 is read from
    // places 68 and 69.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    int count = 0;
    if (negative) buffer[count++] = u'-';
    // The length must be known before any digit is stored, because digits are placed from the end.
    // For 1234 the loop adds 3 and the line after it adds the leading digit, which also gives 0
    // its single digit.
    for (uint32_t rest = magnitude; rest >= 10; rest /= 10) ++count;
    ++count;
    buffer[count] = 0;
    int at = count;
    // Each round stores the low two digits and drops them: 1234 stores 34 and leaves 12 for the
    // branch below.
    for (; magnitude >= 100; magnitude /= 100) {
        const uint32_t pair = magnitude % 100 * 2;
        buffer[--at] = static_cast<char16_t>(kPairs[pair + 1]);
        buffer[--at] = static_cast<char16_t>(kPairs[pair]);
    }
    // What is left is 0 to 99. A single digit must not go through the pair table, or 105 would get
    // a leading zero from its remaining 1.
    if (magnitude >= 10) {
        buffer[--at] = static_cast<char16_t>(kPairs[magnitude * 2 + 1]);
        buffer[--at] = static_cast<char16_t>(kPairs[magnitude * 2]);
    } else {
        buffer[--at] = static_cast<char16_t>(u'0' + magnitude);
    }
    return count;
}

// Values that fit 32 bits take the shorter path; larger ones are produced lowest digit first and
// then reversed in place. The buffer needs room for a sign, up to 20 digits and the NUL, and the
// returned count leaves out the NUL.
static int MagnitudeToText(uint64_t magnitude, bool negative, char16_t *buffer) noexcept {
    if (magnitude <= UINT32_MAX) return Magnitude32ToText(static_cast<uint32_t>(magnitude), negative, buffer);
    int count = 0;
    if (negative) buffer[count++] = u'-';
    // The reversal starts after the sign, which has to stay in front.
    int first = count;
    do {
        buffer[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    for (int i = first, j = count - 1; i < j; ++i, --j) {
        char16_t digit = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = digit;
    }
    buffer[count] = 0;
    return count;
}

int IntToText(int32_t value, char16_t *buffer) noexcept {
    // Negating in unsigned arithmetic keeps the lowest int defined: -2147483648 becomes the
    // magnitude 2147483648, which no int32_t can hold.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return MagnitudeToText(magnitude, value < 0, buffer);
}

int UIntToText(uint32_t value, char16_t *buffer) noexcept { return MagnitudeToText(value, false, buffer); }

int UShortToText(uint16_t value, char16_t *buffer) noexcept { return MagnitudeToText(value, false, buffer); }

int Int64ToText(int64_t value, char16_t *buffer) noexcept {
    // The 0u is widened to 64 bits before the subtraction, so the lowest int64_t is negated
    // without overflow as well.
    uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return MagnitudeToText(magnitude, value < 0, buffer);
}

int UInt64ToText(uint64_t value, char16_t *buffer) noexcept { return MagnitudeToText(value, false, buffer); }

UString UStringFromUShort(unsigned short value) {
    // Five digits for 65535 and the NUL.
    char16_t digits[6];
    int count = UShortToText(value, digits);
    return UString(digits, count);
}

// ---- printf-style formatting ---------------------------------------------------------------
//
// The conversions the system formats with: d, i, u, x, X (with h, l, ll), c and lc (one UTF-16
// unit), g and lg (through the platform's locale-independent double text), and %%; flags '-' and
// '0' and a field width. Anything else makes the text invalid (length -1).

namespace {

// Collects formatted units into a bounded buffer while counting the full length.
class FormatSink {
public:
    FormatSink(char16_t *out, int capacity) : out_(out), capacity_(capacity) {}
    void Put(char16_t unit) {
        // Units past the capacity are dropped but still counted, so the caller can tell from the
        // length that the text was cut short.
        if (length_ < capacity_) out_[length_] = unit;
        ++length_;
    }
    void Put(const char16_t *units, int count) {
        for (int i = 0; i < count; ++i) Put(units[i]);
    }
    // Writes the NUL when there is room and returns the full length, or -1 past INT_MAX units.
    int Finish() {
        // A text that fills the buffer completely gets no NUL, so a caller may rely on the
        // terminator only when the returned length is below the capacity.
        if (length_ < capacity_) out_[length_] = 0;
        return length_ > INT32_MAX ? -1 : static_cast<int>(length_);
    }

private:
    char16_t *out_;
    int64_t capacity_;
    // 64 bits wide, so that many wide fields cannot overflow the count before Finish compares it
    // with the int range.
    int64_t length_ = 0;
};

struct FieldFormat {
    bool leftAlign = false;
    bool zeroPad = false;
    int width = 0;
    int longs = 0;  // number of 'l'
    bool half = false;
};

// Puts a field's text padded to its width; zero padding goes after a leading sign.
void PutField(FormatSink &sink, const FieldFormat &field, const char16_t *text, int count, bool numeric) {
    // Width is a minimum: a longer text is put whole, never cut.
    int padding = field.width > count ? field.width - count : 0;
    // Left alignment is tested first and so wins over the '0' flag, since zeros after a number
    // would change its value.
    if (field.leftAlign) {
        sink.Put(text, count);
        for (int i = 0; i < padding; ++i) sink.Put(u' ');
        return;
    }
    if (field.zeroPad && numeric) {
        // The sign goes out before the zeros: -42 in a field of width 5 becomes -0042, not 00-42.
        int sign = count > 0 && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
        sink.Put(text, sign);
        for (int i = 0; i < padding; ++i) sink.Put(u'0');
        sink.Put(text + sign, count - sign);
        return;
    }
    for (int i = 0; i < padding; ++i) sink.Put(u' ');
    sink.Put(text, count);
}

// Reads one conversion after its '%' and puts its text; false when it is invalid.
bool PutConversion(FormatSink &sink, const char16_t *&format, va_list &args) {
    FieldFormat field;
    // The flags may come in either order and repeat. A '0' is a flag only here; once another digit
    // has been read it belongs to the width.
    for (;; ++format) {
        if (*format == u'-')
            field.leftAlign = true;
        else if (*format == u'0')
            field.zeroPad = true;
        else
            break;
    }
    for (; *format >= u'0' && *format <= u'9'; ++format) {
        // Testing before the multiplication bounds the width at 1000009, far from int overflow,
        // however many digits follow.
        if (field.width > 100000) return false;
        field.width = field.width * 10 + (*format - u'0');
    }
    for (; *format == u'l' || *format == u'h'; ++format) {
        if (*format == u'l')
            ++field.longs;
        else
            field.half = true;
    }
    if (field.longs > 2) return false;

    char16_t text[64];
    int count = 0;
    // Steps past the conversion letter, which is why the code below reads it back as format[-1].
    // At the end of the format this steps over the NUL and falls to the default case; the false
    // result then keeps FormatUnits from reading on.
    switch (*format++) {
    case u'%':
        // Takes no argument and ignores any flags and width.
        sink.Put(u'%');
        return true;
    case u'd':
    case u'i':
        // The type named in va_arg must match what the caller passed, as the list carries no
        // types. A short arrives promoted to int and is cut back here, so 65537 with 'h' prints as
        // 1.
        if (field.longs == 2)
            count = Int64ToText(va_arg(args, long long), text);
        else if (field.longs == 1)
            count = Int64ToText(va_arg(args, long), text);
        else if (field.half)
            count = IntToText(static_cast<short>(va_arg(args, int)), text);
        else
            count = IntToText(va_arg(args, int), text);
        break;
    case u'u':
    case u'x':
    case u'X': {
        uint64_t value;
        if (field.longs == 2)
            value = va_arg(args, unsigned long long);
        else if (field.longs == 1)
            value = va_arg(args, unsigned long);
        else if (field.half)
            value = static_cast<unsigned short>(va_arg(args, unsigned));
        else
            value = va_arg(args, unsigned);
        char16_t conversion = format[-1];
        if (conversion == u'u') {
            count = UInt64ToText(value, text);
            break;
        }
        const char *digits = conversion == u'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        // A 64-bit value has at most 16 hexadecimal digits. They come out lowest first and are
        // copied to text in reverse order.
        char16_t reversed[16];
        int n = 0;
        do {
            reversed[n++] = static_cast<char16_t>(digits[value & 15]);
            value >>= 4;
        } while (value != 0);
        while (n > 0) text[count++] = reversed[--n];
        break;
    }
    case u'c':
        if (field.longs > 1 || field.half) return false;
        // Variadic calls promote a 16-bit unit to int, so it has to be read as int.
        text[0] = static_cast<char16_t>(va_arg(args, int));
        count = 1;
        break;
    case u'g':
        if (field.longs > 1 || field.half) return false;
        // A negative count from the platform call makes the whole format invalid.
        count = PlatformFormatDouble(va_arg(args, double), text, 64);
        if (count < 0) return false;
        break;
    default:
        return false;
    }
    // A character is not numeric, so the '0' flag pads it with spaces.
    PutField(sink, field, text, count, format[-1] != u'c');
    return true;
}

// Formats into `out` (room for `capacity` units including the NUL). Returns the full length of the
// text, which may exceed the room, or -1 for an invalid format.
int FormatUnits(char16_t *out, int capacity, const char16_t *format, va_list args) {
    FormatSink sink(out, capacity);
    va_list local;
    // PutConversion takes the list by reference. Where va_list is an array type, the parameter
    // args is really a pointer and could not bind to it, while this local copy can; reading from
    // the copy also leaves the caller's list where it was.
    va_copy(local, args);
    bool valid = true;
    // The order of the tests matters: after an invalid conversion format may already be past the
    // NUL, so valid is checked before it is dereferenced.
    while (valid && *format != 0) {
        if (*format != u'%')
            sink.Put(*format++);
        else
            valid = PutConversion(sink, ++format, local);
    }
    va_end(local);
    int length = sink.Finish();
    return valid ? length : -1;
}

// Holds a variable-argument list for the length of one call.
struct KVaListRAII {
    va_list list;
    ~KVaListRAII() { va_end(list); }
};

}  // namespace

int UString::Format(const char16_t *format, ...) {
    char16_t text[100];
    KVaListRAII args;
    va_start(args.list, format);
    int length = FormatUnits(text, 100, format, args.list);
    // The cast turns the -1 of an invalid format into a huge number, so one comparison catches
    // both failures. The longest text accepted is 99 units plus the NUL.
    if (static_cast<unsigned>(length) > 99) ThrowKException(u"'VSNPrintf' buffer is not enough");
    // The old text is let go only after formatting has succeeded, so a throw leaves the string
    // unchanged and format may point into this string's own text.
    Release();
    Init(text, length);
    return length;
}

UString VSNPrintf(const char16_t *format, va_list args) {
    char16_t text[31];
    int length = FormatUnits(text, 31, format, args);
    // The longest text accepted is 29 units; an invalid format, being -1, is refused by the same
    // comparison.
    if (static_cast<unsigned>(length) >= 30) ThrowKException(u"'VSNPrintf' buffer is not enough");
    return UString(text, length);
}

UString FormatDisasmOffset(const char16_t *format, ...) {
    KVaListRAII args;
    va_start(args.list, format);
    return VSNPrintf(format, args.list);
}

// ---- case, substrings, search --------------------------------------------------------------

void UString::MapUnits(char16_t (*map)(char16_t)) {
    int length = Length();
    if (length == 0) return;
    Header *own = Owned();
    if (own == nullptr || own->refCount > 1) {
        // The copy is filled before Release, because c_str() still points into the old buffer and
        // Release may give that buffer up.
        Header *copy = Allocate(length);
        std::memcpy(Units(copy), c_str(), static_cast<size_t>(length) * sizeof(char16_t));
        Release();
        TakeBuffer(copy);
        own = copy;
    }
    char16_t *units = Units(own);
    for (int i = 0; i < length; ++i) units[i] = map(units[i]);
}

// Works on its own by-value parameter, so a caller's named string stays as it was, while a
// moved-in string whose buffer nobody else holds can be mapped without another copy.
UString UString::CaseConverted(UString source, char16_t (*map)(char16_t)) {
    source.MapUnits(map);
    return source;
}

UString LowerCaseString(const UString &source) { return UString::CaseConverted(source, PlatformToLower); }

UString LowerCaseString(UString &&source) {
    return UString::CaseConverted(static_cast<UString &&>(source), PlatformToLower);
}

UString UpperCaseString(const UString &source) { return UString::CaseConverted(source, PlatformToUpper); }

UString UpperCaseString(UString &&source) {
    return UString::CaseConverted(static_cast<UString &&>(source), PlatformToUpper);
}

// The start is zero-based, and a count reaching past the end is cut to what is left: length 5,
// start 3, count 4 gives 2 units.
UString SubString(const UString &source, unsigned start, unsigned count) {
    unsigned length = static_cast<unsigned>(source.Length());
    if (start >= length || count == 0) return UString();
    // Compares with length - start rather than adding start and count, which could wrap around for
    // a very large count.
    unsigned n = length - start < count ? length - start : count;
    return UString(source.c_str() + start, static_cast<int>(n));
}

// The position is one-based so that 0 can mean not found; subtract 1 before using it as a
// SubString start.
int FindCharPos(const UString &source, char16_t unit) {
    const char16_t *text = source.c_str();
    for (int i = 0, length = source.Length(); i < length; ++i)
        if (text[i] == unit) return i + 1;
    return 0;
}

UString CapitalizeFirst(const UString &source) {
    int length = source.Length();
    if (length == 0) return UString();
    // For a one-unit string the second SubString starts at the length and gives an empty text, so
    // no special case is needed.
    return UpperCaseString(SubString(source, 0, 1)) + SubString(source, 1, static_cast<unsigned>(length - 1));
}

// ---- raw range comparisons -----------------------------------------------------------------

bool TextEqualsRange(const char16_t *text, const char16_t *first, const char16_t *last) noexcept {
    // The text is NUL-terminated and the range is not. Testing for the NUL first stops a shorter
    // text from being read past its end, and the final test refuses a longer one: "abc" does not
    // equal the range "ab".
    for (; first < last; ++first, ++text)
        if (*text == 0 || *text != *first) return false;
    return *text == 0;
}

bool RangesEqual(const char16_t *first1, const char16_t *last1, const char16_t *first2,
                 const char16_t *last2) noexcept {
    if (last1 - first1 != last2 - first2) return false;
    // Empty ranges skip memcmp, whose pointers must be valid even for zero bytes. NULs inside the
    // ranges are compared like other units.
    return first1 == last1 || std::memcmp(first1, first2, static_cast<size_t>(last1 - first1) * sizeof(char16_t)) == 0;
}

// ---- UTF-16 to UTF-8 -----------------------------------------------------------------------

namespace {

// A null end means NUL-terminated text; with an end given, a NUL is an ordinary unit and gets
// converted.
bool AtEnd(const char16_t *position, const char16_t *end) { return end != nullptr ? position >= end : *position == 0; }

// Skips a leading byte-order mark and refuses big-endian text.
void SkipByteOrderMark(const char16_t *&position, const char16_t *end) {
    if (AtEnd(position, end)) return;
    // This is the byte-order mark 0xFEFF seen with its two bytes swapped.
    if (*position == 0xFFFE) throw KUTFError(u"UTF16BE is unsupported");
    if (*position == 0xFEFF) ++position;
}

// Reads one code point, a surrogate pair counting as one.
uint32_t NextCodePoint(const char16_t *&position, const char16_t *end) {
    // The caller must have checked AtEnd first, since one unit is read unconditionally.
    uint32_t unit = *position++;
    if (unit >= 0xDC00 && unit <= 0xDFFF) throw KUTFError(u"Invalid UTF16 sequence");
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    // AtEnd comes first so that a high surrogate closing the text is reported without reading
    // beyond it.
    if (AtEnd(position, end) || *position < 0xDC00 || *position > 0xDFFF) throw KUTFError(u"Invalid UTF16 sequence");
    uint32_t low = *position++;
    // Each half carries 10 bits above the base 0x10000: D83D DE00 gives 0xF400 + 0x200 + 0x10000 =
    // 0x1F600. The largest result is 0x10FFFF.
    return ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
}

}  // namespace

int UTF8SymbolSize(uint32_t codePoint) {
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    if (codePoint < 0x10000) return 3;
    // Code points from NextCodePoint stay within this case, so the conversions here do not reach
    // the throw below.
    if (codePoint < 0x200000) return 4;
    throw KUTFError(u"Invalid unicode symbol");
}

// Measures what EncodeUTF8 will write for the same range, without a terminator. The position is
// left at the end of the text, so it must be reset before encoding.
int64_t CountUTF8Bytes(const char16_t *&position, const char16_t *end) {
    int64_t bytes = 0;
    SkipByteOrderMark(position, end);
    while (!AtEnd(position, end)) bytes += UTF8SymbolSize(NextCodePoint(position, end));
    return bytes;
}

// Writes without any bound, so output needs the room CountUTF8Bytes reported. Both position and
// output are advanced, and no NUL is added.
int64_t EncodeUTF8(const char16_t *&position, const char16_t *end, char *&output) {
    const char *start = output;
    SkipByteOrderMark(position, end);
    while (!AtEnd(position, end)) {
        uint32_t cp = NextCodePoint(position, end);
        unsigned char *out = reinterpret_cast<unsigned char *>(output);
        switch (UTF8SymbolSize(cp)) {
        case 1:
            out[0] = static_cast<unsigned char>(cp);
            output += 1;
            break;
        case 2:
            // The shift binds tighter than the or: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the
            // bytes C3 A9.
            out[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
            out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            output += 2;
            break;
        case 3:
            // U+20AC is split into 4, 6 and 6 bits: 2, 2 and 0x2C, giving E2 82 AC.
            out[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
            out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            output += 3;
            break;
        default:
            // Split into 3, 6, 6 and 6 bits: U+1F600 gives F0 9F 98 80.
            out[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
            out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            output += 4;
            break;
        }
    }
    return output - start;
}

AString::AString(const char16_t *text, int count) {
    if (text == nullptr) return;
    // A negative count selects NUL-terminated reading.
    const char16_t *end = count < 0 ? nullptr : text + count;
    try {
        const char16_t *position = text;
        // The first pass sizes the buffer and also meets any malformed sequence, so bad text fails
        // before anything is allocated.
        int64_t bytes = CountUTF8Bytes(position, end);
        // Reached for empty text and for text holding only a byte-order mark; no buffer is taken.
        if (bytes == 0) return;
        Header *header = Allocate(bytes);
        TakeBuffer(header);
        // Counting moved the position to the end, so the second pass has to start again from the
        // text.
        position = text;
        char *output = Units(header);
        EncodeUTF8(position, end, output);
        *output = 0;
    } catch (const KUTFError &error) {
        // Callers see the general KException instead of the conversion's own error type.
        ThrowKException(error.Text());
    }
}

// Passing the length keeps NULs inside the string from ending the conversion early.
AString UStringToAString(const UString &source) { return AString(source.c_str(), source.Length()); }
