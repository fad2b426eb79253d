// A hash index over a list that only grows at its end: for each key, the position of the first entry
// that bears it, so that a lookup by name costs the same however long the list is. The table holds
// positions and hashes only; whether an entry bears a key is asked of the list itself (through the
// caller's predicates), so the index owns no text and cannot disagree with the entries about what
// matches. It follows its list lazily: each lookup first files the entries appended since the last
// one, and starts afresh when the list has shrunk. An entry's key must be final before the first
// lookup that can file it.
//
// Short lists are faster to walk than to hash: the owners of such indexes walk a list shorter than
// `IndexedFrom` entries and build the index only for longer ones, which both ways give the same answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/NameText.h"

class KFirstPositionIndex {
public:
    static constexpr int IndexedFrom = 16;

    // Files the entries from the last one filed up to `count` (all of them after the list shrank):
    // `hashOf(position)` gives an entry's hash, `sameKey(filed, position)` tells whether the entry at
    // `position` bears the key of the one filed at `filed`; only the first entry of a key is filed.
    template <class HashOf, class SameKey> void Follow(int count, HashOf hashOf, SameKey sameKey) {
        if (count < filed) Clear();
        for (; filed < count; ++filed) File(hashOf(filed), filed, sameKey);
    }

    // The first position of the key of `hash` whose entry `bearsKey(position)` accepts, or -1.
    template <class BearsKey> int Find(size_t hash, BearsKey bearsKey) const {
        if (slots.empty()) return -1;
        const uint32_t tag = Tag(hash);
        for (size_t at = tag & Mask();; at = (at + 1) & Mask()) {
            const KSlot &slot = slots[at];
            if (slot.Position < 0) return -1;
            if (slot.Tag == tag && bearsKey(slot.Position)) return slot.Position;
        }
    }

    void Clear() noexcept {
        slots.clear();
        used = 0;
        filed = 0;
    }

    // The hash of a name together with the object that holds it (a name alone: NameTextHash).
    static size_t HashText(std::u16string_view text, const void *holder) noexcept {
        const size_t mixed = size_t(reinterpret_cast<uintptr_t>(holder)) * size_t(0x9E3779B97F4A7C15ull);
        return NameTextHash(text) ^ (mixed >> 7) ^ mixed;
    }

private:
    struct KSlot {
        uint32_t Tag;
        int32_t Position;  // -1: empty
    };

    // The 32 bits of a hash the table keeps; a slot's place is read from them too.
    static uint32_t Tag(size_t hash) noexcept { return uint32_t(hash ^ (uint64_t(hash) >> 32)); }
    size_t Mask() const noexcept { return slots.size() - 1; }

    template <class SameKey> void File(size_t hash, int position, SameKey sameKey) {
        if (2 * (used + 1) > slots.size()) Grow();
        const uint32_t tag = Tag(hash);
        size_t at = tag & Mask();
        for (; slots[at].Position >= 0; at = (at + 1) & Mask())
            if (slots[at].Tag == tag && sameKey(slots[at].Position, position)) return;
        slots[at] = {tag, position};
        ++used;
    }

    // Doubles the table and places the filed positions again by their tags.
    void Grow() {
        std::vector<KSlot> old(slots.size() < 16 ? 32 : 2 * slots.size(), KSlot{0, -1});
        old.swap(slots);
        for (const KSlot &slot : old) {
            if (slot.Position < 0) continue;
            size_t at = slot.Tag & Mask();
            while (slots[at].Position >= 0) at = (at + 1) & Mask();
            slots[at] = slot;
        }
    }

    std::vector<KSlot> slots;
    size_t used = 0;
    int filed = 0;
};
