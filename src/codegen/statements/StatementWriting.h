// How the statement rules write code: every instruction is appended at the end of the assembly
// code, a forward jump is patched once its target is reached, and a jump that must reach an
// enclosing block's release code goes through that block's route list; and the locals they read.
#pragma once

#include <cstdint>

#include "codegen/code/Instruction.h"
#include "core/Klist.h"
#include "model/LocalVars.h"

class KRtStackWind;
class KScriptClass;
class KScriptEngine;
class KScriptLexeme;
class KScriptObjBlock;
class KScriptObjRoutine;

// Appends a zero-filled instruction of `op` (or a built one) and returns its position.
int32_t Emit(KScriptEngine *engine, KVMOp op);
int32_t Emit(KScriptEngine *engine, const KInstruction &instruction);
// Appends an instruction whose exception route (or, for Jump, whose target) is the release code
// of the innermost enclosing block that keeps a list: its route record {position, 0, operand
// offset, 0} joins `routes`.
int32_t EmitRouted(KScriptEngine *engine, const KInstruction &instruction, KRtStackWind *routes);
// Writes (current end - position) into the operand at byte `operand` of the instruction at
// `position`: the jump now leads to the end of the code.
void PatchToHere(KScriptEngine *engine, int32_t position, uint32_t operand);
// Patches every listed jump (its operand at byte `operand`) to the end of the code.
void PatchAllToHere(KScriptEngine *engine, const KList<int32_t, int> &positions, uint32_t operand);
// The position of the condition's closing E_SLBoolDrf_FalseJump__Remove that the expression
// compiler has just appended; its false jump is the statement's to patch.
int32_t ClosingFalseJump(KScriptEngine *engine);

// Push 4 and Exception_Is of the class (its first RTTI record, entered in the post-link list of
// class references): the top slot then tells whether the pending exception is of that class.
void EmitExceptionClassTest(KScriptEngine *engine, KScriptClass *type);
// Throws one of the prebuilt objects of the objects area (its offset given): AssemblyOff_Push of
// the object, then E_Throw routed into `routes`.
void EmitThrowPrebuilt(KScriptEngine *engine, int objectOffset, KRtStackWind *routes);

// Debug announcements, made only when the debug hooks are installed.
void AnnouncePosition(KScriptEngine *engine, const KScriptLexeme &range);
void AnnounceStep(KScriptEngine *engine, const char16_t *name);

// --- Locals ---

// The first local of a block (an exception part's variable), from the locals of the routine being
// compiled: a generic instance's routine has its own copy (frame offsets and classes) while it
// shares its statements with the generic. The list's index error when absent.
KScriptLocalVars::KLocalVar &FirstLocalOf(KScriptObjBlock *block, KScriptObjRoutine *routine);
// The class of a resolved local; an unresolved one is an internal error.
KScriptClass *VariableClass(const KScriptLocalVars::KLocalVar &variable);
