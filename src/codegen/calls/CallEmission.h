// Calls, compiled in two halves. ResolveCall compiles each argument of a call into an argument work
// of its own and lets member selection choose the member by them; nothing reaches the calling work
// yet. The caller then emits what lies beneath the arguments (the result slot, the object), and
// EmitMemberCall converts the arguments to the chosen parameters, splices their code in, appends
// the call (bytecode, virtual, intrinsic or native), the exception check and the arguments'
// releases, and gives the argument works back to the pool.
#pragma once

#include "codegen/code/WorksPool.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"
#include "model/ScriptLookup.h"

class KScriptContext;
class KScriptEngine;
class KScriptObjRoutine;
struct KExpressionCompile;

// Compiles the arguments after `opening` (a "(" or "[" item) in the compile context of `compile`
// (its engine, work, expression, scope, routine, class and this parameter) and selects the member:
// SelectMember with `name` (null: the empty range), the wanted kind, the access mode and the cursor
// preset. Returns the closing item with `returnClosing`, else the item after it (null when it ends
// the expression).
const KScriptParsedType::KSeqItem *ResolveCall(const KExpressionCompile &compile,
                                               const KScriptParsedType::KSeqItem *opening, const KScriptLexeme *name,
                                               int wantedKind, int accessMode, KScriptLookup &cursor,
                                               bool returnClosing);
// Compiles each argument after `opening` into a pooled argument work appended to the work's
// SubWorks, its value (or, with ref and out, its address) pushed; returns the closing item.
const KScriptParsedType::KSeqItem *CompileCallArguments(KScriptEngine *engine, KBuildParsingWork *work,
                                                        KScriptParsedExp *expression,
                                                        const KScriptParsedType::KSeqItem *opening,
                                                        KScriptContext *scope, KScriptObjRoutine *routine,
                                                        KScriptClass *type, KScriptLocalVars::KLocalVar *thisParameter);
// Appends the call of the member in `cursor` with its converted arguments; with `exceptionCheck`
// a pending exception is taken right after the call (by the first argument's release, or by an
// ExceptionJump when there is no argument).
void EmitMemberCall(KScriptEngine *engine, KBuildParsingWork *work, KScriptLookup &cursor, bool exceptionCheck);
// Appends the non-virtual call of `routine` by its kind: a `Call` entered into the routine post-link
// list, the instruction of its intrinsic emitter, or a `CallLibrary` entered into the library list.
void AppendRoutineCall(KScriptEngine *engine, KBuildParsingWork &work, KScriptObjRoutine *routine);
// Converts each argument work's operand to its parameter and splices its code and routes at the
// end of the calling work, first argument first.
void ConvertCallArguments(KScriptEngine *engine, KBuildParsingWork *work, const KScriptLookup &cursor);
// Appends to `receiving` the release of every argument of `owner`, the last first, each after a
// mark; the first argument's release is routed when `exceptionCheck` is set. The argument works go
// back to the pool.
void ReleaseArgumentWorks(KScriptEngine *engine, KBuildParsingWork *receiving, KBuildParsingWork *owner,
                          bool exceptionCheck);

// The stack bytes of the arguments of a call of a routine with these parameters: every declared
// parameter after the result slot and the this parameter, each by its slot size. An empty list
// takes 0.
int CallArgumentsSize(const KScriptLocalVars &parameters);
