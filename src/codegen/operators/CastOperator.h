// The explicit cast, a branch of ApplyOperator that writes code of its own where no cast routine is
// called. Each takes the engine, the work, the index of its operator on the work's operator stack and
// the slot of the operand record ApplyOperator found (0 = the bottom of the operand model).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// The cast (OpCast): true when the cast is finished here; false leaves it to the unary dispatch.
bool ApplyCast(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
// The cast through a cast operator of the operand's class.
void ApplyCastOperator(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
