// The walk's step for the operator items other than "." and "?".
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// Every operator item but "." and "?": precedence, stacking, the closing bracket.
const KScriptParsedType::KSeqItem *CompileOperatorItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
