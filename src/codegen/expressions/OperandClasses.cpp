/*
 * Reads the class facts from a field's declared type, which must already be resolved: a null slot
 * or another kind of object throws.
 */
#include "codegen/expressions/OperandClasses.h"

#include "core/Kexceptions.h"
#include "semantics/RoutineFrames.h"

KScriptClass *ResolvedClass(const KScriptObj *type) {
    auto *found = dynamic_cast<KScriptClass *>(const_cast<KScriptObj *>(type));
    if (found == nullptr) throw EKUnexpectedExecutionPoint();
    return found;
}

bool IsEmbeddedObject(const KScriptClass::KField &field) {
    return (field.Flags & KScriptClass::FieldByValue) != 0 && !IsValueClass(ResolvedClass(field.Declaration->Type));
}

bool DeclaresEmbeddedObject(const KScriptClass *type) {
    // The ownership test comes first, so a type slot is resolved, and can throw, just for fields
    // this class declares.
    for (const KScriptClass::KField &field : type->Fields)
        if (field.DeclaringClass() == type && IsEmbeddedObject(field)) return true;
    return false;
}

int32_t StackSizeOf(const KScriptClass *type) { return LocalSlotSize(type); }
