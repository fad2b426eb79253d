// The name index of a class's member lists while the class has no member index yet (list mode of
// the member lookup), so that the duplicate test of each new member and every lookup read the
// candidates of one name instead of every member's name.
//
// Each list gets chains of positions: the positions whose names share a hash bucket, linked from
// the highest down, the order in which list mode walks a list. The lists are public and filled in
// several ways (appended by the parser, an event's or enum's slot filled after its entry, the
// destructor inserted in front of the virtual table), so the chains follow each list lazily: every
// walk first adds the entries appended since, up to the first entry that has no name yet, and
// starts afresh when the list shrank or its first entry is another one. The entries after the
// indexed ones are walked one by one, and every candidate is checked against its entry's name, so a
// walk finds exactly what the plain walk finds, in the same order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/NameText.h"

// The hash the chains file a name under.
inline uint32_t ListedNameHash(std::u16string_view text) noexcept { return uint32_t(NameTextHash(text)); }

class KListedNameChains {
public:
    // Brings the chains up to a list of `count` entries; `nameAt(position)` gives the name string of
    // an entry, null while the entry has no member.
    template <class NameAt> void Follow(int count, NameAt nameAt) {
        if (indexed > count || (indexed > 0 && nameAt(0) != first)) Restart();
        for (; indexed < count; ++indexed) {
            const UString *name = nameAt(indexed);
            if (name == nullptr) break;
            if (indexed == 0) first = name;
            Add(ListedNameHash(NameText(*name)));
        }
    }

    // The number of leading entries in the chains.
    int Indexed() const noexcept { return indexed; }
    // The highest indexed position at or below `start` that may bear a name of hash `hash`, or -1;
    // the next lower one is Next(position, hash). A walk resumed right below a position of the
    // same hash goes on from there without searching.
    int First(uint32_t hash, int start) const noexcept;
    int Next(int position, uint32_t hash) const noexcept;

private:
    void Restart() noexcept;
    void Add(uint32_t hash);
    void Rechain();

    std::vector<uint32_t> hashes;    // per indexed position
    std::vector<int> previous;       // per indexed position: the next lower position of its bucket, or -1
    std::vector<int> heads;          // per bucket: its highest position, or -1; a power of two in size
    const UString *first = nullptr;  // the name of entry 0 when it was indexed
    int indexed = 0;
};

// The chains of every list that list mode walks, by the walk's step.
struct KListedNameIndex {
    static constexpr int StepCount = 10;
    KListedNameChains Steps[StepCount];
};
