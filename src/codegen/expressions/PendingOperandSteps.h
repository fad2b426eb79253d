// The operand emitters that the expression walk calls, until they are built: each entry ends the
// compile with EKInternalError "compile step not built yet: " and its name.
#pragma once

#include <cstdint>

#include "codegen/expressions/WorksPool.h"

class KScriptEngine;

// Brings the operand in `slot` to what its consumer needs: its value, or with a ref / out modifier
// its address; a property or indexer read leaves `slot` at the record of the value.
void MaterializeOperand(KScriptEngine *engine, KBuildParsingWork &work, int &slot, int modifier);
// Completes a field reached through an object reference on the stack.
void MaterializeFieldOperand(KScriptEngine *engine, KBuildParsingWork &work, KBuildParsingWork::KEmulatorItem &operand,
                             bool byReference);
// Reads a property or an indexer; `slot` then designates the record of the value read.
void EmitPropertyRead(KScriptEngine *engine, KBuildParsingWork &work, int &slot);
void EmitIndexerRead(KScriptEngine *engine, KBuildParsingWork &work, int &slot);
// Drops what the operand in `slot` holds on the stack, at the cursor; `routed` gives its
// instructions routes.
void ReleaseOperand(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, int slot, bool routed);
