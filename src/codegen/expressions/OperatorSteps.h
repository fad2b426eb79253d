// The walk's steps for operator items, the conditional operator, indexers and call items, and the
// application of one stacked operator; they live with the operators they compile.
#pragma once

#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/CallWithTemporary.h"
#include "codegen/operators/CallEmission.h"
#include "model/ScriptLookup.h"

// Every operator item but "." and "?": precedence, stacking, the closing bracket.
const KScriptParsedType::KSeqItem *CompileOperatorItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// "?": the whole conditional expression.
const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// "[" (ItemIndexerArgsBegin): an indexer applied to the operand on top.
const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// "(" (ItemMethodArgsBegin) where no name calls it: a call of the operand on top, or constructor arguments.
const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// Applies the operator at `index` of the work's operator stack; `final` at the end of the expression.
void ApplyOperator(KScriptEngine *engine, KBuildParsingWork *work, bool discard, int index, bool final);
