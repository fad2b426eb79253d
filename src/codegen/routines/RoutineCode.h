// Small pieces that routine assembly and the constructor and destructor defaults share: the frame
// offset of `this` and instructions appended to the routine code with their link targets (jump
// operands are patched with the code buffer's PatchDistance).
#pragma once

#include <cstdint>

#include "codegen/code/Bytecode.h"
#include "model/ScriptClass.h"

class KScriptEngine;
class KScriptObjRoutine;

// The frame offset of the routine's this parameter (after the result slot of a function, or
// first); a routine without one throws EKUnexpectedExecutionPoint.
int32_t ThisFrameOffset(const KScriptObjRoutine &routine);

// Appends an instruction at the end of the routine code; returns its position.
int32_t EmitCode(KScriptEngine *engine, const KInstruction &instruction);
// The same for an instruction whose operand at byte 4 names the RTTI row of `record`: the operand
// gets the record's link index and the position goes into the RTTI post-link list.
int32_t EmitRttiReference(KScriptEngine *engine, KInstruction instruction, KScriptClass::KRtti &record);
// Appends a Call of `routine` to `code` (its link index, the routine post-link list).
int32_t EmitCall(KScriptEngine *engine, KBytecode &code, KRtStackWind *routes, KScriptObjRoutine *routine);

// Announces an unpinned comment line for the next instruction of the routine code.
void AnnounceRoutineStep(KScriptEngine *engine, const char16_t *text);
