// The name index of a list that grows at its end: for each name, the ascending positions of the
// entries that bear it, so that a lookup reads the entries of one name instead of every entry's.
// Every scope that is searched by name through a list of its own keeps one once the list is long
// (IndexThresholds.h): a namespace's members, an enum's items, a routine's parameters and its
// locals, and each member list of a class before its member index exists. FirstAtOrAfter and
// LastAtOrBefore answer for the whole list, in either direction and from any position.
//
// How the index follows its list. It covers the leading entries it has filed, under the names they
// bore then, and keeps the version of the list it filed them from (core/Klist.h). Each lookup first
// files the list afresh when the list's version is another, then files the entries appended since,
// up to the first entry that has no name yet (an event or enum is entered in its class's list before
// it is made), and walks the entries after the covered ones. So an append needs nothing, and every
// other change the list makes (entries removed, or inserted before others, the count lowered, the
// list cleared, another list put in the place of the one filed, even at the same address) the index
// sees by itself: the list has a new version. What no list sees is a change made in place through a
// reference it gives out, and a name given to the object an entry points to, which does not touch
// the list at all; whoever makes one to a filed entry tells the list (EntriesChanged) before the
// next lookup. Of the owners only the namespace tells (KScriptNamespace::MembersChanged: a built-in
// class gets its English name after it was added). An enum's items, a routine's parameters and
// locals and a class's member lists in list mode change only through their lists' own operations
// (the destructor's slot put in front of the virtual table is an insertion), so they tell nothing;
// building the member index moves a class's own entries in place and tells their lists, though
// lookups read that index from then on.
//
// The index keeps positions and hashes only: whether an entry bears a name is asked of the list, so
// the index owns no text. The owners walk a short list instead and, in debug builds, answer every
// lookup of a long one (up to KIndexThresholds::CheckedUpTo entries) both ways and stop when the
// index and the walk disagree (FromIndexOrWalk).
//
// A list is read through a view with `int Count()`, `uint64_t Version()` (of a list made with
// KListVersion; KFollowedList gives both) and `bool NamesOf(position, visit)`, which calls
// `visit(text)` for each name of the entry and answers false while the entry has none yet.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Kexceptions.h"
#include "model/IndexThresholds.h"
#include "model/NameText.h"

// The part of a view that reads the list itself: its count and its version.
template <class List> struct KFollowedList {
    const List &list;
    int Count() const noexcept { return int(list.Count()); }
    uint64_t Version() const noexcept { return list.Version(); }
};

class KNameIndex {
public:
    // The first position from `from` on whose entry bears `name`, or -1.
    template <class List> int FirstAtOrAfter(const List &list, std::u16string_view name, int from) {
        Follow(list);
        if (from < 0) from = 0;
        if (from < covered) {
            const int filed = FiledAtOrAfter(list, name, from);
            if (filed >= 0) return filed;
            from = covered;
        }
        for (; from < list.Count(); ++from)
            if (Bears(list, from, name)) return from;
        return -1;
    }

    // The last position up to `to` whose entry bears `name`, or -1.
    template <class List> int LastAtOrBefore(const List &list, std::u16string_view name, int to) {
        Follow(list);
        if (to >= list.Count()) to = list.Count() - 1;
        for (; to >= covered; --to)
            if (Bears(list, to, name)) return to;
        return to >= 0 ? FiledAtOrBefore(list, name, to) : -1;
    }

    // The leading entries filed, and how many entries were filed since the index was made (a list
    // filed afresh counts its entries again).
    int Covered() const noexcept { return covered; }
    uint64_t Filings() const noexcept { return filings; }

private:
    // Drops every filed entry.
    void Forget() noexcept;

    // A name's slot: the 32 bits of its hash the table keeps, and its one position (Ref >= 0) or
    // its positions in `repeats` (~Ref).
    struct KSlot {
        uint32_t Tag;
        int32_t Ref;
    };
    static constexpr int32_t EmptySlot = INT32_MIN;

    static uint32_t Tag(std::u16string_view name) noexcept {
        const uint64_t hash = NameTextHash(name);
        return uint32_t(hash ^ (hash >> 32));
    }
    size_t Mask() const noexcept { return slots.size() - 1; }
    // The first position of a slot's name, which tells what name the slot is for.
    int FirstOf(const KSlot &slot) const noexcept { return slot.Ref >= 0 ? slot.Ref : repeats[size_t(~slot.Ref)][0]; }

    template <class List> static bool Bears(const List &list, int position, std::u16string_view name) {
        bool bears = false;
        list.NamesOf(position, [&](std::u16string_view text) { bears = bears || text == name; });
        return bears;
    }

    // Files the entries appended since the last lookup, after forgetting those filed from another
    // version of the list.
    template <class List> void Follow(const List &list) {
        const uint64_t version = list.Version();
        if (version != filedVersion) {
            Forget();
            filedVersion = version;
        }
        while (covered < list.Count() &&
               list.NamesOf(covered, [&](std::u16string_view text) { File(list, text, covered); })) {
            ++covered;
            ++filings;
        }
    }

    // The slot of `name`, or null.
    template <class List> const KSlot *SlotOf(const List &list, std::u16string_view name) const {
        if (slots.empty()) return nullptr;
        const uint32_t tag = Tag(name);
        for (size_t at = tag & Mask();; at = (at + 1) & Mask()) {
            const KSlot &slot = slots[at];
            if (slot.Ref == EmptySlot) return nullptr;
            if (slot.Tag == tag && Bears(list, FirstOf(slot), name)) return &slot;
        }
    }

    template <class List> void File(const List &list, std::u16string_view name, int position) {
        if (2 * (used + 1) > slots.size()) Grow();
        const uint32_t tag = Tag(name);
        size_t at = tag & Mask();
        for (; slots[at].Ref != EmptySlot; at = (at + 1) & Mask())
            if (slots[at].Tag == tag && Bears(list, FirstOf(slots[at]), name)) return AddPosition(slots[at], position);
        slots[at] = {tag, position};
        ++used;
    }

    template <class List> int FiledAtOrAfter(const List &list, std::u16string_view name, int from) const {
        const KSlot *slot = SlotOf(list, name);
        return slot != nullptr ? PositionAtOrAfter(*slot, from) : -1;
    }
    template <class List> int FiledAtOrBefore(const List &list, std::u16string_view name, int to) const {
        const KSlot *slot = SlotOf(list, name);
        return slot != nullptr ? PositionAtOrBefore(*slot, to) : -1;
    }

    void AddPosition(KSlot &slot, int position);
    int PositionAtOrAfter(const KSlot &slot, int from) const noexcept;
    int PositionAtOrBefore(const KSlot &slot, int to) const noexcept;
    // Doubles the table and places the slots again by their tags.
    void Grow();

    std::vector<KSlot> slots;                // a power of two in size, at most half used
    std::vector<std::vector<int>> repeats;   // the positions of each name borne more than once, ascending
    size_t used = 0;
    int covered = 0;
    uint64_t filedVersion = 0;  // the list's version the covered entries were filed from; 0 for none
    uint64_t filings = 0;
};

// The answer of a lookup read from an index over a list of `count` entries. Debug builds find it by
// the walk too, for a list of up to KIndexThresholds::CheckedUpTo entries, and stop (an internal
// error) when the two disagree.
template <class Answer, class Walk> Answer AgreesWithWalk(int count, Answer indexed, const Walk &walk) {
#ifndef NDEBUG
    if (count <= KIndexThresholds::CheckedUpTo && !(walk() == indexed)) throw EKUnexpectedExecutionPoint();
#else
    (void)count;
    (void)walk;
#endif
    return indexed;
}

// The answer of a lookup over a list of `count` entries: the walk's while the list is short
// (IndexThresholds.h), else the index's, checked as AgreesWithWalk says.
template <class Indexed, class Walk> auto FromIndexOrWalk(int count, const Indexed &indexed, const Walk &walk) {
    if (count < IndexThresholds.NamedList) return walk();
    return AgreesWithWalk(count, indexed(), walk);
}
