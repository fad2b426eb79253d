/*
 * Files positions under a hash of each routine's name, types and modifiers, so that a search looks
 * at one bucket only. Different signatures can share a hash, so the candidates still have to be
 * compared. Types are hashed by address: a routine whose name or types change after filing is no
 * longer found.
 */
#include "model/RoutineSignatureHash.h"

#include <algorithm>

#include "model/IndexThresholds.h"
#include "model/NameText.h"
#include "model/Routine.h"

size_t CombineHash(size_t hash, size_t value) noexcept {
    // The shifted running hash makes the order count, so the same values combined in another order
    // normally give another result.
    return hash ^ (value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2));
}

void KPositionsBySignature::File(const KScriptObjRoutine &routine, int position) {
    positions[RoutineSignatureHash(routine)].push_back(position);
#ifndef NDEBUG
    filed.emplace_back(&routine, position);
#endif
}

const std::vector<int> &KPositionsBySignature::Of(const KScriptObjRoutine &routine) const {
    // Lets Of return a reference even when nothing was filed under the hash.
    static const std::vector<int> none;
    const auto same = positions.find(RoutineSignatureHash(routine));
    const std::vector<int> &candidates = same != positions.end() ? same->second : none;
#ifndef NDEBUG
    if (filed.size() <= size_t(KIndexThresholds::CheckedUpTo))
        for (const auto &[other, position] : filed)
            if (IsSameRoutineSignature(routine, *other) &&
                std::find(candidates.begin(), candidates.end(), position) == candidates.end())
                throw EKUnexpectedExecutionPoint();
#endif
    return candidates;
}

size_t RoutineSignatureHash(const KScriptObjRoutine &routine) {
    size_t hash = NameTextHash(NameText(routine.Name));
    KSignatureItems items(routine);
    if (items.WithoutEntries()) return CombineHash(hash, 1);
    while (!items.Done()) {
        const auto [type, modifier] = items.Next();
        hash = CombineHash(CombineHash(hash, reinterpret_cast<size_t>(type)), size_t(modifier));
    }
    return hash;
}
