// The binding of a method to an event, the branch of "=" whose right operand is a method name. It
// takes the engine, the work, the index of its operator on the work's operator stack and the slots of
// the operand records ApplyOperator found (0 = the bottom of the operand model).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// "=" with a method name on the right and an event on the left: binds the handler.
void AssignMethodToEvent(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);
