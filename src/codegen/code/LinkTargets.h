// KLinkTargets: the compile-wide tables through which code names host objects until the image is
// linked. An operand is 32 bits and a host pointer is not, so an instruction that references an
// RTTI row (post-link list 1: a `KScriptClass::KRtti` record) or calls a routine (post-link list 4:
// a `KScriptObjRoutine`) holds the row's or routine's index here in its operand at byte 4. An
// index stays valid wherever the code is copied, spliced or appended; the link step maps it back
// and rewrites the operand. Indices are given in order of first use, so they do not depend on
// where the objects lie in memory.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/Klist.h"
#include "model/ScriptClass.h"

// One table: a target gets an index on first use and keeps it; the target is never owned.
template <class T> class KLinkTable {
public:
    KLinkTable() = default;
    KLinkTable(const KLinkTable &) = delete;
    KLinkTable &operator=(const KLinkTable &) = delete;

    // The index of `target`, added at the end on its first use.
    int32_t IndexOf(T *target) {
        const auto found = indices.find(target);
        if (found != indices.end()) return found->second;
        const int32_t index = targets.Count();
        targets.Add(target);
        indices.emplace(target, index);
        return index;
    }
    // The target of an index; an index never given throws EKListError "List invalid index ".
    T *At(int32_t index) const { return targets[index]; }
    int Count() const noexcept { return targets.Count(); }

private:
    KList<T *, int> targets;
    std::unordered_map<const T *, int32_t> indices;
};

class KLinkTargets {
public:
    // The RTTI records named by post-link list 1 (a class's first record is its own row).
    KLinkTable<KScriptClass::KRtti> Rttis;
    // The routines called through post-link list 4.
    KLinkTable<KScriptObjRoutine> Routines;
};
