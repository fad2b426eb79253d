// The walk's steps for the literal and keyword items: the literals, null and this.
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// Kinds 48 to 52: char, int, double, string and bool literals.
const KScriptParsedType::KSeqItem *CompileLiteralItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// Kind 53: null.
const KScriptParsedType::KSeqItem *CompileNullItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// Kind 54: this, alone or followed by "." and a member name.
const KScriptParsedType::KSeqItem *CompileThisItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
