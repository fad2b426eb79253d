// A hash of a routine's signature, for finding the routines of one signature among many without
// comparing every pair.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class KScriptObjRoutine;

// Equal for two routines of which IsSameRoutineSignature holds: it covers the name and the types
// and modifiers of the declared parameters (the implicit ones skipped; a list without any entry
// apart from one that has only implicit entries).
size_t RoutineSignatureHash(const KScriptObjRoutine &routine);

// `hash` combined with one more value.
size_t CombineHash(size_t hash, size_t value) noexcept;

// Positions of routines filed by their signature hash: the candidates of one signature, in the
// order they were filed, read without walking the others.
class KPositionsBySignature {
public:
    void File(const KScriptObjRoutine &routine, int position) {
        positions[RoutineSignatureHash(routine)].push_back(position);
    }
    // The positions filed under the signature hash of `routine`; empty for none.
    const std::vector<int> &Of(const KScriptObjRoutine &routine) const;

private:
    std::unordered_map<size_t, std::vector<int>> positions;
};
