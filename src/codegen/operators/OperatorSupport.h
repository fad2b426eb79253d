// What the operator branches on pointers, variables and casts share: the element size of a pointer
// class, the choice of an operator member for its operand classes, and the refusal of a cast.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "codegen/code/WorksPool.h"
#include "model/ScriptLookup.h"

class KScriptClass;
class KScriptEngine;

// Bytes between two elements a pointer of `pointer`'s class steps over: the pointee's value size
// for a value type, else 4 (a reference).
int32_t PointerElementSize(const KScriptClass *pointer);

// Chooses the operator member for the operator at `index` applied to operands of the classes
// `operandClasses`, in order, through one argument work per operand that holds only its class; the
// argument works go back to the pool. A class without a fitting member is reported by the selection.
KScriptLookup SelectOperatorMember(KScriptEngine *engine, KBuildParsingWork &work, int index,
                                   std::initializer_list<KScriptClass *> operandClasses);

// "Нельзя выполнить приведение типа '<source>' к типу '<target>'" at the cast `op`.
[[noreturn]] void ReportCastImpossible(KScriptEngine *engine, const KScriptClass *source,
                                       const KBuildParsingWork::KOpStackItem &op);
