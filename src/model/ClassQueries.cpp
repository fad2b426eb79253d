/*
 * Answers questions about a class by walking its field, routine and parent lists without changing
 * them. Parents and by-value field types pass through ResolvedClass, whose dynamic_cast gives null
 * for a slot that holds no class yet. The ancestry walks pass over such a parent, while the
 * reference test throws.
 */
#include "model/ClassQueries.h"

#include "model/Routine.h"

namespace {
// The class a type slot or a parent row holds, or null while it holds a parsed name.
const KScriptClass *ResolvedClass(const KScriptObj *object) { return dynamic_cast<const KScriptClass *>(object); }

// A cast of `owner`'s static routines that fits: no name, the result first, then the operand.
KScriptObjRoutine *CastIn(const KScriptClass &owner, const KScriptClass *source, const KScriptClass *target) {
    for (const KScriptClass::KRoutineEnvelop &entry : owner.StaticRoutines) {
        KScriptObjRoutine *routine = entry.Routine;
        // The count is tested here because entries 0 and 1 are both read below.
        if (routine == nullptr || !routine->Name.IsEmpty() || routine->Count() < 2) continue;
        const KScriptLocalVars::KLocalVar &result = routine->At(0);
        if (result.Modifier != KScriptLocalVars::ModifierResult || result.Type != target) continue;
        if (routine->At(1).Type == source) return routine;
    }
    return nullptr;
}
}  // namespace

bool RequiresReferenceManagement(const KScriptClass &type) {
    for (const KScriptClass::KField &field : type.Fields) {
        // One reference settles the answer; a by-value field recurses, so a reference nested
        // several values deep still counts for the outermost class.
        if ((field.Flags & KScriptClass::FieldByValue) == 0) return true;
        const KScriptClass *fieldClass = ResolvedClass(field.Declaration->Type);
        if (fieldClass == nullptr) throw EKUnexpectedExecutionPoint();
        if (RequiresReferenceManagement(*fieldClass)) return true;
    }
    return false;
}

KScriptObjRoutine *FindCastOperator(const KScriptClass *source, const KScriptClass *target) {
    if (KScriptObjRoutine *cast = CastIn(*source, source, target)) return cast;
    // With equal classes the second search would repeat the first, so it is skipped.
    return source == target ? nullptr : CastIn(*target, source, target);
}

bool KScriptClass::InheritsFrom(const KScriptClass *base) const {
    if (this == base) return true;
    // Row 0 is read untested, so the class must have at least one row; a null parent there ends
    // the climb.
    if (Rttis[0].Parent == nullptr) return false;
    const bool complete = (Flags & FlagPass1Done) != 0;
    for (const KRtti &row : Rttis) {
        // Direct is consulted only once FlagPass1Done is set; until then each row is followed.
        if (complete && row.Direct == 0) continue;
        const KScriptClass *parent = ResolvedClass(row.Parent);
        if (parent != nullptr && parent->InheritsFrom(base)) return true;
    }
    return false;
}

void FindBaseClassOffsets(const KScriptClass &type, const KScriptClass *base, int *first, int *second) {
    *first = -1;
    *second = -1;
    for (const KScriptClass::KRtti &row : type.Rttis) {
        // From each row the climb follows only row 0 of every further class.
        for (const KScriptClass *link = ResolvedClass(row.Parent); link != nullptr;
             link = ResolvedClass(link->Rttis[0].Parent)) {
            if (link != base) continue;
            if (*first < 0) {
                *first = PartOffset(row);
                // Leaves this chain for the next row, so one row gives at most one offset. If rows
                // at offsets 0 and 16 both reach the base, the results are 0 and 16, and later
                // rows are not visited.
                break;
            }
            *second = PartOffset(row);
            return;
        }
    }
}
