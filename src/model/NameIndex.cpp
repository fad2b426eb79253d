/*
 * Maintains the hash table behind the header's lookup templates: positions are filed under a
 * name's slot, then searched by bisection from either side, and the slots are rehashed as names
 * accumulate.
 */
#include "model/NameIndex.h"

#include <algorithm>

void KNameIndex::Forget() noexcept {
    slots.clear();
    repeats.clear();
    used = 0;
    covered = 0;
}

// Positions are filed in ascending order, so a name's next one goes at the end of its positions;
// an entry that bears one name twice is filed once.
void KNameIndex::AddPosition(KSlot &slot, int position) {
    if (slot.Ref >= 0) {
        if (slot.Ref == position) return;
        repeats.push_back({slot.Ref, position});
        // The complement keeps references to lists negative (list 0 becomes -1, list 1 becomes
        // -2), so the sign tells them from a position.
        slot.Ref = ~int32_t(repeats.size() - 1);
        return;
    }
    std::vector<int> &positions = repeats[size_t(~slot.Ref)];
    if (positions.back() != position) positions.push_back(position);
}

int KNameIndex::PositionAtOrAfter(const KSlot &slot, int from) const noexcept {
    if (slot.Ref >= 0) return slot.Ref >= from ? slot.Ref : -1;
    const std::vector<int> &positions = repeats[size_t(~slot.Ref)];
    const auto at = std::lower_bound(positions.begin(), positions.end(), from);
    return at != positions.end() ? *at : -1;
}

int KNameIndex::PositionAtOrBefore(const KSlot &slot, int to) const noexcept {
    if (slot.Ref >= 0) return slot.Ref <= to ? slot.Ref : -1;
    const std::vector<int> &positions = repeats[size_t(~slot.Ref)];
    // For positions 2, 5, 9 and `to` 6 this lands on 9, so the answer is 5, just before it.
    const auto after = std::upper_bound(positions.begin(), positions.end(), to);
    return after != positions.begin() ? *(after - 1) : -1;
}

void KNameIndex::Grow() {
    std::vector<KSlot> old(slots.size() < 16 ? 32 : 2 * slots.size(), KSlot{0, EmptySlot});
    old.swap(slots);
    for (const KSlot &slot : old) {
        if (slot.Ref == EmptySlot) continue;
        // Each old slot holds a different name, so the first free place will do and no text is
        // compared.
        size_t at = slot.Tag & Mask();
        while (slots[at].Ref != EmptySlot) at = (at + 1) & Mask();
        slots[at] = slot;
    }
}
