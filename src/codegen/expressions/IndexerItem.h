// The walk's step for "[" after an operand: an indexer applied to it.
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// "[" (ItemIndexerArgsBegin): an indexer applied to the operand on top.
const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
