// Assignment through a write accessor: "=" whose left operand is a property or an indexer access
// calls the member's write accessor with the right operand's value instead of storing into memory.
// The assignment's own checks and the conversion of the right operand come first.
#pragma once

#include "codegen/code/WorksPool.h"

class KScriptEngine;

// Calls the write accessor of the property or indexer in `left` with the value of `right`, the top
// operand, already converted to the member's type. The right record goes; the member's record stays
// (with its object's beneath it) as the assignment's result, its AddressPushed set.
void AssignThroughSetter(KScriptEngine *engine, KBuildParsingWork &work, int left, int right);
