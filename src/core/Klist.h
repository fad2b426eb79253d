// Growable arrays indexed by `int` or `unsigned short`. Every failed index or size check throws
// EKListError with a text naming the operation and its numbers; a failed allocation throws the
// out-of-memory KException. A list whose check fails is left unchanged.
//
//   KListBase<T,N,V>        the block {items, count, capacity}, the version V and the read operations
//   KSimpleListBase<T,N,V>  plain values or borrowed pointers; nothing is done per item
//   KList<T,N,V>            the list of values
//   KListObjects<T,N,V>     objects constructed in their places and destroyed when they leave
//   KListOwner<T*,N,V>      pointers to objects the list deletes when cleared or destroyed
//
// A list grows only when it must hold more items than it has places: to the larger of the places
// needed and twice its capacity (at least MinGrowth places), so a long list is copied a bounded
// number of times per item; a list that was empty grows to exactly what SetCount or AppendList
// asks. Items of trivially copyable types move as
// bytes; every other item is relocated by move construction followed by destruction of the source,
// so objects that point into themselves stay valid.
//
// A list that an index kept beside it follows is made with V = KListVersion and has a version, by
// which the index follows it: appending leaves it, and every other change the list makes to its
// items (an item removed or inserted before others, the count lowered, the list cleared, its block
// handed to another list) gives the list a new one. Versions come from one process-wide counter, so
// that no two lists and no two states of one list share one, wherever in memory the lists lie. An
// item changed in place through a reference the list gives out is not seen: whoever does so tells
// the list (EntriesChanged). Every other list has V = KNoListVersion, which takes no room.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Out-of-line parts shared by every instance (Klist.cpp).
namespace KListDetail {
// realloc/malloc/free of item blocks; a failed allocation throws the out-of-memory KException.
void *Reallocate(void *block, size_t bytes);
void *Allocate(size_t bytes);
void Free(void *block) noexcept;

// EKListError with a text, head + number + tail, or head + number + middle + number + tail.
[[noreturn]] void Throw(const char16_t *text);
[[noreturn]] void Throw(const char16_t *head, long long n, const char16_t *tail = u"");
[[noreturn]] void Throw(const char16_t *head, long long n, const char16_t *middle, long long m, const char16_t *tail);
[[noreturn]] void ThrowIndexError(long long i, long long count);

// The next number of the process-wide counter of list versions, never 0.
uint64_t NextVersion() noexcept;
}  // namespace KListDetail

// The version of a list an index follows: drawn at the first reading after the list was made or
// changed otherwise than by appending, so that a change costs a store.
class KListVersion {
public:
    uint64_t Read() const noexcept {
        if (value == 0) value = KListDetail::NextVersion();
        return value;
    }
    void Renew() noexcept { value = 0; }

private:
    mutable uint64_t value = 0;  // 0 until read
};

// The version of every other list: none.
struct KNoListVersion {
    void Renew() noexcept {}
};

template <class T, class N, class V> class KListBase {
    static_assert(std::is_same_v<N, int> || std::is_same_v<N, unsigned short>,
                  "lists are indexed by int or unsigned short");
    static_assert(alignof(T) <= alignof(std::max_align_t), "item blocks come from malloc");

public:
    // The most items a list of this index type can hold.
    static constexpr int MaxCount = std::is_same_v<N, int> ? INT_MAX : 65535;

    KListBase() noexcept = default;
    KListBase(const KListBase &) = delete;
    KListBase &operator=(const KListBase &) = delete;
    ~KListBase() { ReleaseBlock(); }

    N Count() const noexcept { return count; }
    N Capacity() const noexcept { return capacity; }

    // The version of the items (the head of this file): two readings are equal only when they read
    // the same items in the same places, any appended between them aside.
    uint64_t Version() const noexcept requires std::is_same_v<V, KListVersion> { return version.Read(); }
    // For whoever changes items in place through the references the list gives out (sorts them,
    // overwrites one, or changes what an index beside the list reads through one): the next reading
    // of Version gives a new one.
    void EntriesChanged() noexcept { version.Renew(); }

    T *Items() noexcept { return items; }
    const T *Items() const noexcept { return items; }
    T *begin() noexcept { return items; }
    T *end() noexcept { return items + count; }
    const T *begin() const noexcept { return items; }
    const T *end() const noexcept { return items + count; }

    // Item i; i outside [0, count) throws "List invalid index " i " (>=" count ")".
    T &operator[](N i) {
        if (!IsIndex(i)) KListDetail::ThrowIndexError(i, count);
        return items[i];
    }
    const T &operator[](N i) const {
        if (!IsIndex(i)) KListDetail::ThrowIndexError(i, count);
        return items[i];
    }

    // The last item; an empty list throws "No list items".
    T &Last() {
        if (count == 0) KListDetail::Throw(u"No list items");
        return items[count - 1];
    }

    // The item before the one at `place`; at the first item (or outside the list) throws
    // "No previous list item".
    T &Previous(const T *place) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(place) - reinterpret_cast<uintptr_t>(items);
        const uintptr_t index = offset / sizeof(T);
        if (items == nullptr || offset % sizeof(T) != 0 || index == 0 || index > uintptr_t(count))
            KListDetail::Throw(u"No previous list item");
        return items[index - 1];
    }

    // Item count - 1 + d for -count < d <= 0; any other d throws "Get invalid list delta (" d ")".
    T &GetFromLast(int d) {
        if (d > 0 || d <= -int(count)) KListDetail::Throw(u"Get invalid list delta (", d, u")");
        return items[count - 1 + d];
    }

    // The fewest places a list makes when an item is added to it: four small items, or as many
    // large ones as fit in 192 bytes (at least one), since most lists of large records stay short.
    static constexpr int MinGrowth = sizeof(T) * 4 <= 192 ? 4 : (sizeof(T) >= 192 ? 1 : int(192 / sizeof(T)));
    // A full list refused one more item names this many places beyond the one it needed.
    static constexpr int RefusedStep = 100;

    // Makes room for `needed` items when the capacity is below it: the larger of needed and twice
    // the capacity, and when `adding` items one by one at least MinGrowth places. A list indexed by
    // unsigned short stops at 65,535 places; more throws the capacity error.
    void Grow(long long needed, bool adding) {
        if (needed <= capacity) return;
        if (needed > MaxCount) SetCapacity(needed + (adding ? RefusedStep : 0));  // throws the capacity error
        long long wanted = std::max(needed, 2 * (long long)capacity);
        if (adding) wanted = std::max<long long>(wanted, MinGrowth);
        if (wanted > MaxCount) wanted = MaxCount;
        SetCapacity(wanted);
    }

    // n below the count (or beyond what the index type holds) throws
    // "Set invalid list capacity " n " (<" count ")"; 0 frees the block. Items keep their values.
    void SetCapacity(long long n) {
        if (n < count || n > MaxCount) KListDetail::Throw(u"Set invalid list capacity ", n, u" (<", count, u")");
        Resize(int(n));
    }

protected:
    bool IsIndex(N i) const noexcept {
        if constexpr (std::is_signed_v<N>)
            if (i < 0) return false;
        return i < count;
    }

    // Changes the block to n places (n >= count) and moves the items into it.
    void Resize(int n) {
        if (n == capacity) return;
        if (n == 0) {
            KListDetail::Free(items);
            items = nullptr;
        } else if constexpr (std::is_trivially_copyable_v<T>) {
            items = static_cast<T *>(KListDetail::Reallocate(items, size_t(n) * sizeof(T)));
        } else {
            T *block = static_cast<T *>(KListDetail::Allocate(size_t(n) * sizeof(T)));
            Relocate(block, items, count);
            KListDetail::Free(items);
            items = block;
        }
        capacity = N(n);
    }

    // Moves n items from `from` to the raw places at `to`; the source places are left raw.
    // Overlapping ranges are allowed in either direction.
    static void Relocate(T *to, T *from, int n) noexcept {
        if (n <= 0 || to == from) return;
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void *>(to), static_cast<const void *>(from), size_t(n) * sizeof(T));
        } else if (to < from) {
            for (int k = 0; k < n; ++k) RelocateOne(to + k, from + k);
        } else {
            for (int k = n - 1; k >= 0; --k) RelocateOne(to + k, from + k);
        }
    }
    static void RelocateOne(T *to, T *from) noexcept {
        ::new (static_cast<void *>(to)) T(std::move(*from));
        from->~T();
    }

    // Checks an insertion index (the error text begins with `invalidIndex`) and opens place i: grows the
    // block when full and moves items [i, count) up one place. Place i is left raw; count unchanged.
    void OpenPlace(N i, const char16_t *invalidIndex) {
        if constexpr (std::is_signed_v<N>)
            if (i < 0) KListDetail::Throw(invalidIndex, i);
        if (i > count) KListDetail::Throw(invalidIndex, i, u" (>", count, u")");
        Grow((long long)count + 1, true);
        if (i == count) return;  // an append
        Relocate(items + i + 1, items + i, count - i);
        EntriesChanged();
    }

    // Checks a deletion index; "Delete invalid index " i outside [0, count).
    void CheckDeleteIndex(N i) const {
        if (!IsIndex(i)) KListDetail::Throw(u"Delete invalid index ", i);
    }

    // Sets the count to n, below or at the current one; the items left behind are the caller's.
    void Shorten(N n) noexcept {
        if (n == count) return;
        count = n;
        EntriesChanged();
    }

    // Exchanges the blocks of two lists, each with its count, capacity and version.
    void SwapBlocks(KListBase &other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
        std::swap(version, other.version);
    }

    void ReleaseBlock() noexcept {
        count = 0;
        KListDetail::Free(items);
        items = nullptr;
        capacity = 0;
    }

    T *items = nullptr;
    N count = 0;
    N capacity = 0;
    [[no_unique_address]] V version;
};

// A list of plain values or of pointers it does not own: items are copied in, and nothing is run
// when they leave.
template <class T, class N, class V> class KSimpleListBase : public KListBase<T, N, V> {
    using Base = KListBase<T, N, V>;
    static_assert(std::is_trivially_destructible_v<T>, "a plain list runs nothing when its items leave");

public:
    // Appends a copy of the item and returns its place.
    T *Add(const T &item) {
        T value(item);  // the item may live in this list's block, which can move
        this->Grow((long long)this->count + 1, true);
        T *place = ::new (static_cast<void *>(this->items + this->count)) T(std::move(value));
        ++this->count;
        return place;
    }

    // Puts a copy of the item at index i (0..count) and returns its place.
    T *Insert(N i, const T &item) {
        static_assert(std::is_trivially_copyable_v<T>, "plain lists shift their items as bytes");
        T value(item);
        this->OpenPlace(i, u"Insert invalid index ");
        ++this->count;
        return ::new (static_cast<void *>(this->items + i)) T(value);
    }

    // Opens place i (0..count) for the caller to fill, as Insert does; used to keep a list sorted.
    T *Allocate(N i) {
        static_assert(std::is_trivially_copyable_v<T>, "plain lists shift their items as bytes");
        this->OpenPlace(i, u"Allocate invalid index ");
        ++this->count;
        return this->items + i;
    }

    // Removes item i; a pointer item's pointee is left alone.
    void Delete(N i) {
        static_assert(std::is_trivially_copyable_v<T>, "plain lists shift their items as bytes");
        this->CheckDeleteIndex(i);
        Base::Relocate(this->items + i, this->items + i + 1, this->count - i - 1);
        this->Shorten(this->count - 1);
    }

    // Drops the last item; an empty list throws "Invalid decrease".
    void Decrease() {
        if (this->count == 0) KListDetail::Throw(u"Invalid decrease");
        this->Shorten(this->count - 1);
    }

    // Sets the count; n < 0 throws "Set invalid count " n. The block grows (to exactly n places when
    // it was empty) when n exceeds the capacity; new places are value-initialised.
    void SetCount(N n) {
        if constexpr (std::is_signed_v<N>)
            if (n < 0) KListDetail::Throw(u"Set invalid count ", n);
        if (n <= this->count) return this->Shorten(n);
        this->Grow(n, false);
        for (int k = this->count; k < n; ++k) ::new (static_cast<void *>(this->items + k)) T();
        this->count = n;
    }

    // Appends copies of every item of `other`; the block grows (to exactly the new count when it was
    // empty) when it is short.
    void AppendList(const KSimpleListBase &other) {
        const int added = other.count;
        const long long total = (long long)this->count + added;
        this->Grow(total, false);
        const T *source = other.items;  // read after the growth: `other` may be this list
        for (int k = 0; k < added; ++k) ::new (static_cast<void *>(this->items + this->count + k)) T(source[k]);
        this->count = N(total);
    }
};

// The list of values; its destructor empties the list and frees the block (in KListBase).
template <class T, class N, class V = KNoListVersion> class KList : public KSimpleListBase<T, N, V> {};

// Objects of class T stored in place. New places are made by T's default constructor (the item
// type's range initialiser); leaving items are destroyed, from the last to the first.
template <class T, class N, class V = KNoListVersion> class KListObjects : public KListBase<T, N, V> {
    using Base = KListBase<T, N, V>;

public:
    ~KListObjects() {
        DestroyRange(0, this->count);
        this->count = 0;
    }

    // Appends the item and returns its place.
    T *Add(T item) { return Insert(this->count, std::move(item)); }

    // Puts the item at index i (0..count) and returns its place.
    T *Insert(N i, T item) {
        this->OpenPlace(i, u"Insert invalid index ");
        T *place = ::new (static_cast<void *>(this->items + i)) T(std::move(item));
        ++this->count;
        return place;
    }

    // Opens place i (0..count) with a newly constructed item and returns it for the caller to fill.
    T *Allocate(N i) {
        this->OpenPlace(i, u"Allocate invalid index ");
        T *place = ::new (static_cast<void *>(this->items + i)) T();
        ++this->count;
        return place;
    }

    // Destroys item i and closes its place.
    void Delete(N i) {
        this->CheckDeleteIndex(i);
        this->items[i].~T();
        Base::Relocate(this->items + i, this->items + i + 1, this->count - i - 1);
        this->Shorten(this->count - 1);
    }

    // Destroys the last item; an empty list throws "Invalid decrease".
    void Decrease() {
        if (this->count == 0) KListDetail::Throw(u"Invalid decrease");
        this->items[this->count - 1].~T();
        this->Shorten(this->count - 1);
    }

    // Sets the count; n < 0 throws "Set invalid count " n. New places are constructed (the block
    // grows when n exceeds the capacity, to exactly n when it was empty); items [n, count) are destroyed.
    void SetCount(N n) {
        if constexpr (std::is_signed_v<N>)
            if (n < 0) KListDetail::Throw(u"Set invalid count ", n);
        if (n <= this->count) {
            DestroyRange(n, this->count);
            return this->Shorten(n);
        }
        this->Grow(n, false);
        ConstructRange(this->count, n);
        this->count = n;
    }

    // Constructs places a to b - 1; the count is the caller's.
    void ConstructRange(int a, int b) {
        for (int k = a; k < b; ++k) ::new (static_cast<void *>(this->items + k)) T();
    }

    // Destroys items b - 1 down to a; the count is the caller's.
    void DestroyRange(int a, int b) noexcept {
        for (int k = b - 1; k >= a; --k) this->items[k].~T();
    }
};

// Pointers to objects the list owns. Delete and Decrease only drop a pointer; Clear and the
// destructor delete the pointees.
template <class P, class N, class V = KNoListVersion> class KListOwner : public KSimpleListBase<P, N, V> {
    static_assert(std::is_pointer_v<P>, "an owner list holds pointers");

public:
    ~KListOwner() { Clear(); }

    // Deletes every pointee that is not null, from the last item to the first; count 0, the
    // capacity stays.
    void Clear() {
        while (this->count > 0) {
            P object = this->items[this->count - 1];
            this->Shorten(this->count - 1);
            delete object;
        }
    }
};

// Sorts a list of record pointers in place, ascending by the records' `key` member; records with
// equal keys keep their order.
template <class Record, class N, class V> void SortPointerListByField(KList<Record *, N, V> &list, int Record::*key) {
    std::stable_sort(list.begin(), list.end(), [key](const Record *a, const Record *b) { return a->*key < b->*key; });
    list.EntriesChanged();
}
