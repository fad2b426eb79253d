// The out-of-line parts of the list templates: block allocation and the error texts.
#include "core/Klist.h"

#include <atomic>
#include <cstdlib>

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "core/Platform.h"

namespace KListDetail {

void *Reallocate(void *block, size_t bytes) {
    // A null block makes realloc act as malloc, which serves a list's first growth. On failure the
    // old block stays valid, and the caller still holds it because nothing has been assigned yet.
    void *moved = std::realloc(block, bytes);
    if (moved == nullptr) ThrowOutOfMemory();
    PlatformFollowHeapGrowth(moved, bytes);
    return moved;
}

void *Allocate(size_t bytes) {
    void *block = std::malloc(bytes);
    if (block == nullptr) ThrowOutOfMemory();
    PlatformFollowHeapGrowth(block, bytes);
    return block;
}

void Free(void *block) noexcept { std::free(block); }

static_assert(sizeof(KList<int, int>) == 16 && sizeof(KList<int, unsigned short>) == 16,
              "a list that no index follows takes no room for a version");

uint64_t NextVersion() noexcept {
    // 0 is what KListVersion stores for "not read yet", so numbering starts at 1. Relaxed order is
    // enough: the numbers only have to differ, and they order no other memory.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// Appends the decimal text of n.
void AppendNumber(UString &text, long long n) {
    // The longest text is the lowest 64-bit value: a sign, 19 digits and the NUL.
    char16_t digits[21];
    text += UString(digits, Int64ToText(n, digits));
}

}  // namespace

void Throw(const char16_t *text) { throw EKListError(UString(text)); }

void Throw(const char16_t *head, long long n, const char16_t *tail) {
    UString text(head);
    AppendNumber(text, n);
    text += UString(tail);
    throw EKListError(std::move(text));
}

void Throw(const char16_t *head, long long n, const char16_t *middle, long long m, const char16_t *tail) {
    UString text(head);
    AppendNumber(text, n);
    text += UString(middle);
    AppendNumber(text, m);
    text += UString(tail);
    throw EKListError(std::move(text));
}

// Index 7 in a list of 5 reads "List invalid index 7 (>=5)".
void ThrowIndexError(long long i, long long count) { Throw(u"List invalid index ", i, u" (>=", count, u")"); }

}  // namespace KListDetail
