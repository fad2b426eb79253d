// The assignment "=", a branch of ApplyOperator that writes code of its own instead of calling an
// operator member. It takes the engine, the work, the index of its operator on the work's operator
// stack and the slots of the operand records ApplyOperator found (0 = the bottom of the operand model).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// "=": stores the right operand into the left one (setters and events included); the right record
// goes, the left stays as the assignment's result.
void ApplyAssignment(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);
