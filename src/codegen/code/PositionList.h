// Lists of code positions kept sorted ascending and moved with the code: the post-link lists (plain
// positions), the debug points and the route records (records whose `Position` field is the code
// position). Positions are compared as non-negative numbers; searches are binary.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/Kexceptions.h"
#include "core/Klist.h"

namespace KPositionList {

inline int32_t &PositionOf(int32_t &entry) noexcept { return entry; }
inline int32_t PositionOf(const int32_t &entry) noexcept { return entry; }
template <class T> int32_t &PositionOf(T &entry) noexcept { return entry.Position; }
template <class T> int32_t PositionOf(const T &entry) noexcept { return entry.Position; }

inline bool Below(int32_t a, int32_t b) noexcept { return uint32_t(a) < uint32_t(b); }
inline int32_t Moved(int32_t position, int32_t n) noexcept { return int32_t(uint32_t(position) + uint32_t(n)); }

// Index of the first of `count` positions, read by `positionAt(index)`, at or after p: one past
// the last position below p (0 when there is none). The positions are sorted, so a binary search
// finds it; a long expression inserts near its start many times, where a scan from the end would
// pass every entry each time.
template <class PositionAt> int FindIndex(int count, PositionAt positionAt, int32_t p) noexcept {
    int low = 0, high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Below(positionAt(middle), p))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The same over the entries of a sorted list.
template <class T> int FindIndex(const KList<T, int> &list, int32_t p) noexcept {
    const T *items = list.Items();
    return FindIndex(list.Count(), [items](int index) { return PositionOf(items[index]); }, p);
}

// Moves the entries from `index` to the end by n. A plain loop over the places: it runs over most
// of a long list at each insertion near its start, also in unoptimised builds.
template <class T> void ShiftFrom(KList<T, int> &list, int index, int32_t n) noexcept {
    const uint32_t by = uint32_t(n);
    T *const end = list.Items() + list.Count();
    for (T *entry = list.Items() + index; entry < end; ++entry) {
        if constexpr (std::is_same_v<T, int32_t>)
            *entry = int32_t(uint32_t(*entry) + by);
        else
            entry->Position = int32_t(uint32_t(entry->Position) + by);
    }
}

// Moves every entry at or after p by n; returns the index of the first of them (the count when
// there is none).
template <class T> int Shift(KList<T, int> &list, int32_t p, int32_t n) noexcept {
    const int index = FindIndex(list, p);
    ShiftFrom(list, index, n);
    return index;
}

// Puts copies of all entries of `source` at `index`, in their order, each moved by `offset`; the
// list grows to count + source count + its delta when it is short.
template <class T> void InsertMoved(KList<T, int> &list, int index, const KList<T, int> &source, int32_t offset) {
    static_assert(std::is_trivially_copyable_v<T>, "position lists move their entries as bytes");
    const int added = source.Count();
    if (added == 0) return;
    const int count = list.Count();
    if (&source == &list || index < 0 || index > count) throw EKUnexpectedExecutionPoint();
    list.Grow((long long)count + added, true);
    list.SetCount(count + added);
    T *items = list.Items();
    std::memmove(static_cast<void *>(items + index + added), static_cast<const void *>(items + index),
                 size_t(count - index) * sizeof(T));
    for (int k = 0; k < added; ++k) {
        items[index + k] = source.Items()[k];
        PositionOf(items[index + k]) = Moved(PositionOf(items[index + k]), offset);
    }
}

// The splice of `length` bytes of code at p whose own list is `source`: the entries at or after p
// move by the length, then the source entries, moved by p, go in front of them. Returns the index
// of the first inserted entry.
template <class T> int Splice(KList<T, int> &list, int32_t p, const KList<T, int> &source, int32_t length) {
    const int index = Shift(list, p, length);
    InsertMoved(list, index, source, p);
    return index;
}

}  // namespace KPositionList
