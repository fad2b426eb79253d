// A hash of a routine's signature, for finding the routines of one signature among many without
// comparing every pair.
#pragma once

#include <cstddef>

class KScriptObjRoutine;

// Equal for two routines of which IsSameRoutineSignature holds: it covers the name and the types
// and modifiers of the declared parameters (the implicit ones skipped; a list without any entry
// apart from one that has only implicit entries).
size_t RoutineSignatureHash(const KScriptObjRoutine &routine);

// `hash` combined with one more value.
size_t CombineHash(size_t hash, size_t value) noexcept;
