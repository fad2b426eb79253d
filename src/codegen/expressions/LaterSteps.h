// Steps that the expression walk calls and that are built with the operators, the conditional and
// indexer items, the call items and the member calls. Until then each is an entry that ends the
// compile with EKInternalError "compile step not built yet: " and its name; the work that builds a
// step replaces its entry by that name.
#pragma once

#include "codegen/expressions/ExpressionSteps.h"
#include "model/ScriptLookup.h"

// Every operator item but "." and "?": precedence, stacking, the closing bracket.
const KScriptParsedType::KSeqItem *CompileOperatorItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// "?": the whole conditional expression.
const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// "[" (item 44): an indexer applied to the operand on top.
const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// "(" (item 43) where no name calls it: a call of the operand on top, or constructor arguments.
const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// Applies the operator at `index` of the work's operator stack; `final` at the end of the expression.
void ApplyOperator(KScriptEngine *engine, KBuildParsingWork *work, bool discard, int index, bool final);

// Compiles the arguments after `opening` and chooses the member among the overloads; the cursor then
// holds the chosen member. Returns the closing item with `returnClosing`, else the item after it.
const KScriptParsedType::KSeqItem *ResolveCall(KScriptEngine *engine, KBuildParsingWork *work,
                                               KScriptParsedExp *expression,
                                               const KScriptParsedType::KSeqItem *opening, const KScriptLexeme *name,
                                               int wantedKind, int accessMode, KScriptLookup &cursor,
                                               KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type,
                                               KScriptLocalVars::KLocalVar *thisParameter, bool returnClosing);
// Emits the chosen member's call: the converted arguments, the call, with `exceptionCheck` the check
// of a pending exception, and the release of the arguments.
void EmitMemberCall(KScriptEngine *engine, KBuildParsingWork *work, KScriptLookup &cursor, bool exceptionCheck);
// A method call on the operand on top, which becomes the call's result.
const KScriptParsedType::KSeqItem *BuildCallWithTemporary(KScriptEngine *engine, KBuildParsingWork *work,
                                                          KScriptParsedExp *expression,
                                                          const KScriptParsedType::KSeqItem *opening,
                                                          const KScriptParsedType::KSeqItem *first,
                                                          const KScriptLexeme &name, int wantedKind,
                                                          KScriptLookup &cursor, KScriptContext *scope,
                                                          KScriptObjRoutine *routine, KScriptClass *type,
                                                          KScriptLocalVars::KLocalVar *thisParameter);
