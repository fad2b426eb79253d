#include "codegen/expressions/OperandClasses.h"

#include "core/Kexceptions.h"
#include "semantics/RoutineFrames.h"

KScriptClass *ResolvedClass(const KScriptObj *type) {
    auto *found = dynamic_cast<KScriptClass *>(const_cast<KScriptObj *>(type));
    if (found == nullptr) throw EKUnexpectedExecutionPoint();
    return found;
}

int32_t StackSizeOf(const KScriptClass *type) { return LocalSlotSize(type); }
