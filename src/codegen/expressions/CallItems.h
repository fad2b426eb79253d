// The walk's step for "(" that no name took: a call of the operand on top, or constructor arguments.
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// "(" (ItemMethodArgsBegin) where no name calls it: a call of the operand on top, or constructor arguments.
const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
