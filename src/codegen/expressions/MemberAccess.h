// The walk's step for member access ".", and where a field's data lie in its owner.
#pragma once

#include <cstdint>

#include "codegen/expressions/ExpressionSteps.h"
#include "model/ScriptClass.h"

// Operator "." (OpMember): the member named after it, applied to the operand on top.
const KScriptParsedType::KSeqItem *CompileMemberAccess(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *dot);

// The offset at which a field's data lies in its owner: an object of a reference class held in
// place starts with its count word, so its own data begin 4 bytes on.
int32_t FieldDataOffset(const KScriptClass::KField &field);
