// The walk's steps for names where an operand is expected, and for the member name after "this .".
#pragma once

#include "codegen/expressions/ExpressionSteps.h"

// ItemName: a name or a qualified name where an operand is expected.
const KScriptParsedType::KSeqItem *CompileNameItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item);
// The name after "this ." : a member of the this parameter's class, compiled as the bare member.
const KScriptParsedType::KSeqItem *CompileThisMember(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *dot);
