// A method call on the topmost operand, whose result needs a slot beneath the object.
#pragma once

#include "codegen/code/WorksPool.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"
#include "model/ScriptLookup.h"

struct KExpressionCompile;

// Compiles the call of the member `name` (of the wanted kind, preset in `cursor`) on the object the
// topmost operand of the compile's work holds, with the arguments after `opening`: the result slot goes beneath
// the object, the object is pushed as the this argument, the arguments and the call follow, and
// the object is released routed (which also takes a pending exception of the call). The operand
// becomes the call's result (a procedure call without one), its source range from `first` (the
// opening item when null) to the end of the returned item. Returns what ResolveCall returns.
const KScriptParsedType::KSeqItem *
BuildCallWithTemporary(const KExpressionCompile &compile, const KScriptParsedType::KSeqItem *opening,
                       const KScriptParsedType::KSeqItem *first, const KScriptLexeme &name, int wantedKind,
                       KScriptLookup &cursor);
