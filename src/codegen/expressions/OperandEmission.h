// What the operand emitters share: the class of an operand and the insertion of one instruction
// through an operand's cursor with its route-list record.
#pragma once

#include <cstdint>

#include "codegen/code/InsertCursor.h"
#include "codegen/code/WorksPool.h"
#include "codegen/expressions/OperandClasses.h"

// The class of an operand's value: the property's type, the indexer's value type, else StaticType.
KScriptClass *OperandClass(const KBuildParsingWork::KEmulatorItem &operand);

// An instruction with one integer operand at byte `offset`.
inline KInstruction WithOperand(KVMOp op, uint32_t offset, int64_t value) {
    return KInstruction(op).Set(offset, value);
}

// The slot of the object operand beneath a property or indexer operand; "No previous list item"
// when there is none.
int ObjectSlotBelow(KBuildParsingWork &work, int slot);

// The error of a second use of an operand whose address was pushed (or the result of an
// assignment); it ends the compile.
[[noreturn]] void ReportAddressAlreadyPushed(KScriptEngine *engine, const KBuildParsingWork::KEmulatorItem &operand);

// A `Call` of `routine` through the cursor, entered into the routine post-link list.
void InsertRoutineCall(KScriptEngine *engine, KBuildParsingWork &work, KInsertCursor cursor,
                       KScriptObjRoutine *routine);
