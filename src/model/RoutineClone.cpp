// The routines of a generic instance: clones of the generic's routines that share its bodies, names
// and parsed types. Member type resolution later replaces the shared parsed types in the clone by
// the instance's classes without deleting them.
#include <memory>

#include "model/Routine.h"
#include "model/ScriptClass.h"

namespace {
using KLocalVars = KScriptLocalVars::KLocalVars;

// A list that borrows the names of `source`'s entries: the same records, byte for byte, in a block
// of exactly their number; null when the source has no entry.
std::unique_ptr<KLocalVars> BorrowingCopy(const KScriptLocalVars &source) {
    if (source.Count() == 0) return nullptr;
    auto copy = std::make_unique<KLocalVars>(false);
    copy->AppendList(*source.List);
    return copy;
}

// The implicit this parameter: after the result of a function, else first; null for a routine
// without an object.
KScriptLocalVars::KLocalVar *ThisParameter(KLocalVars &parameters) {
    KScriptLocalVars::KLocalVar *entries = parameters.Items();
    const int count = parameters.Count();
    if (count >= 2 && entries[0].Modifier == KScriptLocalVars::ModifierResult &&
        entries[1].Modifier == KScriptLocalVars::ModifierThis)
        return &entries[1];
    if (count >= 1 && entries[0].Modifier == KScriptLocalVars::ModifierThis) return &entries[0];
    return nullptr;
}

std::unique_ptr<KScriptObjRoutine> NewOfKind(const KScriptObjRoutine &source, KScriptClass *owner) {
    if (source.ObjectKind == KindFunction)
        return std::make_unique<KScriptObjRoutineFunc>(source.Range(), owner, source.Name);
    auto routine = std::make_unique<KScriptObjRoutineProc>(source.Range(), owner, source.Name);
    routine->ObjectKind = source.ObjectKind;
    return routine;
}
}  // namespace

KScriptObjRoutine *CloneRoutine(const KScriptObjRoutine *source, KScriptClass *newOwner) {
    std::unique_ptr<KScriptObjRoutine> clone = NewOfKind(*source, newOwner);
    clone->List = BorrowingCopy(*source);
    if (clone->List)
        if (KScriptLocalVars::KLocalVar *self = ThisParameter(*clone->List)) self->Type = newOwner;
    KScriptObjRoutine::CopyFlags(*clone, *source);
    clone->Locals.List = BorrowingCopy(source->Locals);
    clone->NativeMarker = source->NativeMarker;
    clone->Body = source->Body;
    clone->Intrinsic = source->Intrinsic;
    clone->LibraryIndex = source->LibraryIndex;
    return clone.release();
}
