// The walk's step for the conditional operator "?".
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// "?": the whole conditional expression.
const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
