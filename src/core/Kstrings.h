// Reference-counted strings with copy on write: UString holds UTF-16 units, AString 8-bit text
// (UTF-8 for the platform). Also the number texts, printf-style formatting, case conversion,
// substrings, raw range comparisons and the UTF-16 to UTF-8 conversion.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The common body of UString and AString.
//
// A string is empty (null buffer), shares a counted heap buffer {count, length, units, NUL}, or
// borrows foreign text that it never counts or frees. Copies from lvalues share the buffer; moves
// hand it over. Rvalue operands of concatenation and case conversion reuse their buffer when they
// are its only holder.
template <typename T> class KTovicStringBase {
public:
    KTovicStringBase() noexcept = default;
    KTovicStringBase(const KTovicStringBase &other) noexcept;
    KTovicStringBase(KTovicStringBase &&other) noexcept;
    KTovicStringBase &operator=(const KTovicStringBase &other) noexcept;
    KTovicStringBase &operator=(KTovicStringBase &&other) noexcept;
    ~KTovicStringBase();

    // Number of units.
    int Length() const noexcept {
        if (buffer_ == nullptr) return 0;
        return kind_ == KindBorrowed ? length_ : static_cast<const Header *>(buffer_)->length;
    }
    // The text, always NUL-terminated; a static empty text for the empty string, never null.
    const T *c_str() const noexcept {
        if (buffer_ == nullptr) return EmptyText;
        if (kind_ == KindBorrowed) return static_cast<const T *>(buffer_);
        return Units(static_cast<Header *>(buffer_));
    }
    bool IsEmpty() const noexcept { return Length() == 0; }

    // How many strings hold the buffer; 0 for the empty string and for borrowed text.
    uint32_t RefCount() const noexcept;
    bool IsBorrowed() const noexcept { return kind_ == KindBorrowed; }

    // Number of units before the NUL.
    static int TextLength(const T *text) noexcept;
    // Bytes of a heap buffer holding `count` units: header, units and the NUL.
    static uint64_t BufferBytes(uint64_t count) noexcept { return sizeof(Header) + (count + 1) * sizeof(T); }

protected:
    struct Header {
        uint32_t refCount;
        int32_t length;
    };
    enum : int8_t { KindShared = 0, KindBorrowed = 2 };

    static T *Units(Header *header) noexcept { return reinterpret_cast<T *>(header + 1); }
    // A new buffer for `count` units with count 1 and the NUL written; out of memory beyond
    // INT32_MAX units or when the allocation fails.
    static Header *Allocate(int64_t count);
    // Resizes a buffer this string holds alone to `count` units (length and NUL are the caller's).
    static Header *Reallocate(Header *header, int64_t count);

    // The counted buffer, or null when the string is empty or borrowed.
    Header *Owned() const noexcept { return kind_ == KindBorrowed ? nullptr : static_cast<Header *>(buffer_); }
    // Fills an empty string with `count` units of `text`; nothing for a null text or a count of 0.
    void Init(const T *text, int count);
    // Drops this string's hold on its buffer and leaves it empty.
    void Release() noexcept;
    void TakeBuffer(Header *header) noexcept;

    void *buffer_ = nullptr;  // Header*, or the first unit of borrowed text
    int32_t length_ = 0;      // length of borrowed text only
    int8_t kind_ = KindShared;

    static const T EmptyText[1];
};

extern template class KTovicStringBase<char16_t>;
extern template class KTovicStringBase<char>;

class UString : public KTovicStringBase<char16_t> {
public:
    UString() noexcept = default;
    // The units of a NUL-terminated text; null or empty gives the empty string.
    UString(const char16_t *text);
    // `count` units from `text`.
    UString(const char16_t *text, int count);
    // The decimal text of the number.
    explicit UString(int value);

    // A string over foreign text that it neither counts nor frees; the text must outlive it.
    static UString Borrowed(const char16_t *text, int count) noexcept;

    UString &Assign(const UString &source) noexcept { return *this = source; }
    UString &Assign(UString &&source) noexcept { return *this = static_cast<UString &&>(source); }

    static UString Concat(const UString &a, const UString &b);
    // Grows a's buffer in place when a is its only holder.
    static UString Concat(UString &&a, const UString &b);

    UString &Append(const UString &other);
    UString &Append(UString &&other);
    UString &operator+=(const UString &other) { return Append(other); }
    UString &operator+=(UString &&other) { return Append(static_cast<UString &&>(other)); }

    // The unit at `index`; throws KException "Index is out of bounds" outside [0, Length()).
    char16_t operator[](int index) const;

    // Replaces the text with the printf-style formatting of the arguments ("%lg", "%lc", "%d" ...)
    // and returns its length; more than 99 units throws KException "'VSNPrintf' buffer is not enough".
    int Format(const char16_t *format, ...);

private:
    // Applies `map` to every unit, first making the buffer this string's own.
    void MapUnits(char16_t (*map)(char16_t));
    // The source with `map` applied; a buffer the source holds alone is converted in place.
    static UString CaseConverted(UString source, char16_t (*map)(char16_t));
    friend UString LowerCaseString(const UString &source);
    friend UString LowerCaseString(UString &&source);
    friend UString UpperCaseString(const UString &source);
    friend UString UpperCaseString(UString &&source);
};

UString operator+(const UString &a, const UString &b);
UString operator+(UString &&a, const UString &b);

// 8-bit text; made from UTF-16 as UTF-8.
class AString : public KTovicStringBase<char> {
public:
    AString() noexcept = default;
    // The UTF-8 form of `count` units of text, or of the whole NUL-terminated text when count is -1.
    // Invalid UTF-16 throws KException with the conversion's text.
    explicit AString(const char16_t *text, int count = -1);
};

// The UTF-8 form of the whole string.
AString UStringToAString(const UString &source);

// Decimal text into `buffer` (room for 12 units for 32-bit values, 21 for 64-bit ones) followed by a
// NUL; returns the number of units before the NUL.
int IntToText(int32_t value, char16_t *buffer) noexcept;
int UIntToText(uint32_t value, char16_t *buffer) noexcept;
int UShortToText(uint16_t value, char16_t *buffer) noexcept;
int Int64ToText(int64_t value, char16_t *buffer) noexcept;
int UInt64ToText(uint64_t value, char16_t *buffer) noexcept;
UString UStringFromUShort(unsigned short value);

// printf-style formatting of at most 29 units; longer throws KException "'VSNPrintf' buffer is not enough".
UString VSNPrintf(const char16_t *format, va_list args);
UString FormatDisasmOffset(const char16_t *format, ...);

// Case conversion unit by unit, length-preserving and independent of the process locale. An rvalue
// source that holds its buffer alone is converted in place.
UString LowerCaseString(const UString &source);
UString LowerCaseString(UString &&source);
UString UpperCaseString(const UString &source);
UString UpperCaseString(UString &&source);

// Up to `count` units from 0-based `start`; empty when start is at or past the end or count is 0.
UString SubString(const UString &source, unsigned start, unsigned count);
// 1-based position of the first `unit`, 0 when there is none.
int FindCharPos(const UString &source, char16_t unit);
// The text with its first unit upper-cased.
UString CapitalizeFirst(const UString &source);

// Exact, case-sensitive comparisons of raw units.
bool TextEqualsRange(const char16_t *text, const char16_t *first, const char16_t *last) noexcept;
bool RangesEqual(const char16_t *first1, const char16_t *last1, const char16_t *first2, const char16_t *last2) noexcept;

// UTF-16 to UTF-8. A null `end` means up to the NUL. A leading U+FEFF is skipped, a leading U+FFFE
// throws KUTFError "UTF16BE is unsupported", a lone surrogate "Invalid UTF16 sequence".
// Bytes of the UTF-8 form of [position, end); advances position to the end.
int64_t CountUTF8Bytes(const char16_t *&position, const char16_t *end);
// Bytes of one code point; above 0x1FFFFF throws KUTFError "Invalid unicode symbol".
int UTF8SymbolSize(uint32_t codePoint);
// Writes the UTF-8 form of [position, end) (no NUL) through `output`; advances both and returns the
// number of bytes written.
int64_t EncodeUTF8(const char16_t *&position, const char16_t *end, char *&output);
