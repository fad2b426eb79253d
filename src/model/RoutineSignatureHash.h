// A hash of a routine's signature, for finding the routines of one signature among many without
// comparing every pair.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class KScriptObjRoutine;

// Equal for two routines of which IsSameRoutineSignature holds: it hashes the name and the
// signature items that IsSameParameterList compares (KSignatureItems, LocalVars.h).
size_t RoutineSignatureHash(const KScriptObjRoutine &routine);

// `hash` combined with one more value.
size_t CombineHash(size_t hash, size_t value) noexcept;

// Positions of routines filed by their signature hash: the candidates of one signature, in the
// order they were filed, read without walking the others. Debug builds check every answer against
// all the routines filed (up to KIndexThresholds::CheckedUpTo of them): each one of the same
// signature must be among the candidates.
class KPositionsBySignature {
public:
    void File(const KScriptObjRoutine &routine, int position);
    // The positions filed under the signature hash of `routine`; empty for none.
    const std::vector<int> &Of(const KScriptObjRoutine &routine) const;

private:
    std::unordered_map<size_t, std::vector<int>> positions;
#ifndef NDEBUG
    std::vector<std::pair<const KScriptObjRoutine *, int>> filed;
#endif
};
