// The string object: buffers, sharing, concatenation, append, number texts and formatting.
#include "core/Kstrings.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Kexceptions.h"
#include "core/Platform.h"

// ---- buffers -------------------------------------------------------------------------------

template <typename T> const T KTovicStringBase<T>::EmptyText[1] = {};

// The units before the NUL are left unset, so the caller has to fill all `count` of them. For
// char16_t and a count of 3 the block takes 8 + (3 + 1) * 2 = 16 bytes.
template <typename T> typename KTovicStringBase<T>::Header *KTovicStringBase<T>::Allocate(int64_t count) {
    Header *header = Reallocate(nullptr, count);
    header->refCount = 1;
    header->length = static_cast<int32_t>(count);
    Units(header)[count] = 0;
    return header;
}

template <typename T>
typename KTovicStringBase<T>::Header *KTovicStringBase<T>::Reallocate(Header *header, int64_t count) {
    // The count is 64-bit so that the sum of two lengths arrives here unwrapped: 2,000,000,000 +
    // 2,000,000,000 is caught as above INT32_MAX.
    if (count < 0 || count > INT32_MAX) ThrowOutOfMemory();
    // A null header makes realloc a plain allocation, which Allocate relies on. On failure the old
    // block stays valid and the string still points to it.
    void *block = std::realloc(header, BufferBytes(static_cast<uint64_t>(count)));
    if (block == nullptr) ThrowOutOfMemory();
    return static_cast<Header *>(block);
}

template <typename T> void KTovicStringBase<T>::Init(const T *text, int count) {
    if (text == nullptr || count <= 0) return;
    Header *header = Allocate(count);
    std::memcpy(Units(header), text, static_cast<size_t>(count) * sizeof(T));
    TakeBuffer(header);
}

// Takes over the hold Allocate already counted, so refCount is not raised. Whatever buffer_ held
// before is not released here: the string must be empty or have called Release first.
template <typename T> void KTovicStringBase<T>::TakeBuffer(Header *header) noexcept {
    buffer_ = header;
    length_ = 0;
    kind_ = KindShared;
}

template <typename T> void KTovicStringBase<T>::Release() noexcept {
    // The count is a plain integer, so strings sharing a buffer must not be copied or dropped on
    // several threads at once.
    if (Header *header = Owned(); header != nullptr && --header->refCount == 0) std::free(header);
    buffer_ = nullptr;
    length_ = 0;
    kind_ = KindShared;
}

// ---- copying and moving --------------------------------------------------------------------

template <typename T>
KTovicStringBase<T>::KTovicStringBase(const KTovicStringBase &other) noexcept
    : buffer_(other.buffer_), length_(other.length_), kind_(other.kind_) {
    // A borrowed text has no count to raise; the copy borrows the same pointer and depends on the
    // same lifetime.
    if (Header *header = Owned()) ++header->refCount;
}

template <typename T>
KTovicStringBase<T>::KTovicStringBase(KTovicStringBase &&other) noexcept
    : buffer_(other.buffer_), length_(other.length_), kind_(other.kind_) {
    other.buffer_ = nullptr;
    other.length_ = 0;
    other.kind_ = KindShared;
}

template <typename T> KTovicStringBase<T> &KTovicStringBase<T>::operator=(const KTovicStringBase &other) noexcept {
    // Count the new hold before dropping the old one: both may be the same buffer (or string).
    void *buffer = other.buffer_;
    int32_t length = other.length_;
    int8_t kind = other.kind_;
    // Assigning a sole holder to itself takes the count from 1 to 2, and Release brings it back to
    // 1 instead of freeing the text.
    if (Header *header = other.Owned()) ++header->refCount;
    Release();
    buffer_ = buffer;
    length_ = length;
    kind_ = kind;
    return *this;
}

template <typename T> KTovicStringBase<T> &KTovicStringBase<T>::operator=(KTovicStringBase &&other) noexcept {
    // Without this test Release would drop the text and the null fields would then be copied back.
    if (this == &other) return *this;
    Release();
    buffer_ = other.buffer_;
    length_ = other.length_;
    kind_ = other.kind_;
    other.buffer_ = nullptr;
    other.length_ = 0;
    other.kind_ = KindShared;
    return *this;
}

template <typename T> KTovicStringBase<T>::~KTovicStringBase() { Release(); }

template <typename T> uint32_t KTovicStringBase<T>::RefCount() const noexcept {
    const Header *header = Owned();
    return header != nullptr ? header->refCount : 0;
}

template <typename T> int KTovicStringBase<T>::TextLength(const T *text) noexcept {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
}

// The member bodies are visible only here and the header declares these instances extern, so
// another unit type needs its own line.
template class KTovicStringBase<char16_t>;
template class KTovicStringBase<char>;

// ---- UString -------------------------------------------------------------------------------

UString::UString(const char16_t *text) {
    if (text == nullptr) return;
    size_t length = std::char_traits<char16_t>::length(text);
    // Checked before the cast to int, since a length turned negative would make Init silently
    // leave the string empty.
    if (length > INT32_MAX) ThrowOutOfMemory();
    Init(text, static_cast<int>(length));
}

UString::UString(const char16_t *text, int count) { Init(text, count); }

UString::UString(int value) {
    // The longest text, "-2147483648", has 11 units, plus the NUL.
    char16_t digits[12];
    Init(digits, IntToText(value, digits));
}

// The const_cast is never used to write: Owned gives null for borrowed text, so Append builds a
// new buffer.
UString UString::Borrowed(const char16_t *text, int count) noexcept {
    UString result;
    if (text != nullptr && count > 0) {
        result.buffer_ = const_cast<char16_t *>(text);
        result.length_ = count;
        result.kind_ = KindBorrowed;
    }
    return result;
}

UString UString::Concat(const UString &a, const UString &b) {
    if (b.IsEmpty()) return a;
    if (a.IsEmpty()) return b;
    UString result(a);
    result.Append(b);  // a's buffer is shared now, so this joins into a new one
    return result;
}

UString UString::Concat(UString &&a, const UString &b) {
    // Taking a's buffer would empty b too when both name one string.
    if (&a == &b) return Concat(static_cast<const UString &>(a), b);
    if (b.IsEmpty()) return static_cast<UString &&>(a);
    if (a.IsEmpty()) return b;
    UString result(static_cast<UString &&>(a));
    result.Append(b);  // grows in place when the buffer is result's alone
    return result;
}

UString &UString::Append(const UString &other) {
    int64_t lb = other.Length();
    if (lb == 0) return *this;
    int64_t la = Length();
    // Shares other's buffer, or borrows the same foreign text, without copying units.
    if (la == 0) return *this = other;

    const char16_t *source = other.c_str();
    Header *own = Owned();
    // A text that lies inside this very buffer (s += s) is copied into a fresh buffer too.
    const char16_t *ownUnits = own ? Units(own) : nullptr;
    // Reallocate may move the block, which would leave a source inside it dangling.
    bool inside = own && source >= ownUnits && source <= ownUnits + la;
    if (own == nullptr || own->refCount > 1 || inside) {
        Header *joined = Allocate(la + lb);
        std::memcpy(Units(joined), c_str(), static_cast<size_t>(la) * sizeof(char16_t));
        std::memcpy(Units(joined) + la, source, static_cast<size_t>(lb) * sizeof(char16_t));
        // Only now may the old buffer go, because both copies above may read from it. Joining "ab"
        // and "cd" puts units at 0 and 2, with Allocate's NUL at 4.
        Release();
        TakeBuffer(joined);
        return *this;
    }
    // The first unit appended overwrites the old NUL at la, so the new NUL and the length must
    // both be written below.
    own = Reallocate(own, la + lb);
    buffer_ = own;
    std::memcpy(Units(own) + la, source, static_cast<size_t>(lb) * sizeof(char16_t));
    Units(own)[la + lb] = 0;
    own->length = static_cast<int32_t>(la + lb);
    return *this;
}

// Only an empty target takes other's buffer; otherwise the units are copied and other keeps its
// text.
UString &UString::Append(UString &&other) {
    if (IsEmpty()) return *this = static_cast<UString &&>(other);
    return Append(static_cast<const UString &>(other));
}

char16_t UString::operator[](int index) const {
    if (index < 0 || index >= Length()) ThrowKException(u"Index is out of bounds");
    return c_str()[index];
}

UString operator+(const UString &a, const UString &b) { return UString::Concat(a, b); }

// In a + b + c the first sum is a temporary that lands here, so c can be appended to its buffer.
UString operator+(UString &&a, const UString &b) { return UString::Concat(static_cast<UString &&>(a), b); }
