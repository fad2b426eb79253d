// How the statement rules write code: every instruction is appended at the end of the assembly
// code, a forward jump is patched once its target is reached, and a jump that must reach an
// enclosing block's release code goes through that block's route list; the named sequences a
// statement's code is written with (exception tests, the hidden pending exception, an int local);
// and the locals they read. Routine assembly writes its return and destructor code with them too.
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
// Writes (current end - position) into the 32-bit jump operand (the Code operand of the opcode
// table) of the jump at `position`: it now leads to the end of the code.
void PatchToHere(KScriptEngine *engine, int32_t position);
// Patches every listed jump to the end of the code.
void PatchAllToHere(KScriptEngine *engine, const KList<int32_t, int> &positions);
// A Jump back to `target`, an earlier position (a loop's start).
void EmitJumpBack(KScriptEngine *engine, int32_t target);
// A Jump to the release code of the innermost enclosing block that keeps a list: a loop's exit
// for an exception that is not its own.
void EmitJumpToRelease(KScriptEngine *engine, KRtStackWind *routes);
// An E_ExceptionJump that passes an exception still pending on to that release code.
void EmitPassPendingOn(KScriptEngine *engine, KRtStackWind *routes);
// The position of the condition's closing E_SLBoolDrf_FalseJump__Remove that the expression
// compiler has just appended; its false jump is the statement's to patch.
int32_t ClosingFalseJump(KScriptEngine *engine);

// Push 4 and Exception_Is of the class (its first RTTI record, entered in the post-link list of
// class references): the top slot then tells whether the pending exception is of that class.
void EmitExceptionClassTest(KScriptEngine *engine, KScriptClass *type);
// Drops the pending exception when it is of `type` (a prebuilt return, break or continue object,
// which counts nothing) and goes on; otherwise the returned false jump, to be patched, leaves it
// pending. With nothing pending the false jump is taken too.
int32_t EmitDropIfPendingIs(KScriptEngine *engine, KScriptClass *type);
// Saves the pending exception on the stack and clears it: the code that follows runs with none.
void EmitHidePendingException(KScriptEngine *engine);
// Behind code that began with EmitHidePendingException: when it left no exception, the saved one
// is pending again; when it left one of its own, the saved one is released and the new one stays.
// Returns the position of the restore (Exception_Pop), where other jumps that ended the code
// normally may lead.
int32_t EmitRestoreHiddenException(KScriptEngine *engine);
// Throws one of the prebuilt objects of the objects area (its offset given): AssemblyOff_Push of
// the object, then E_Throw routed into `routes`.
void EmitThrowPrebuilt(KScriptEngine *engine, int objectOffset, KRtStackWind *routes);

// --- An int local of the routine (a statement's hidden counter, say), named by its frame offset ---

// The relations of EmitCompareLocal.
enum class KIntRelation : uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
// Leaves on top the bool (local `relation` value); the stack is otherwise as it was.
void EmitCompareLocal(KScriptEngine *engine, int32_t frameOffset, KIntRelation relation, int32_t value);
// Stores the int on top into the local and removes it.
void EmitStoreTopInLocal(KScriptEngine *engine, int32_t frameOffset);
// Adds `amount` to the local (wrapping; a negative amount counts down). DP is left at the local.
void EmitAddToLocal(KScriptEngine *engine, int32_t frameOffset, int32_t amount);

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
