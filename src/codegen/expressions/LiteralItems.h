// The walk's steps for the literal and keyword items: the literals, null and this.
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// ItemChar, ItemInt, ItemDouble, ItemString and ItemBool: the literals.
const KScriptParsedType::KSeqItem *CompileLiteralItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// ItemNull: null.
const KScriptParsedType::KSeqItem *CompileNullItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// ItemThis: this, alone or followed by "." and a member name.
const KScriptParsedType::KSeqItem *CompileThisItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
