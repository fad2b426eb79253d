// The branches of ApplyOperator that write code of their own instead of calling an operator member:
// assignment and the binding of a method to an event, the cast, and the operators on variables and
// pointers. Each takes the engine, the work, the index of its operator on the work's operator stack
// and the slots of the operand records ApplyOperator found (0 = the bottom of the operand model).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// "=": stores the right operand into the left one (setters and events included); the right record
// goes, the left stays as the assignment's result.
void ApplyAssignment(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);
// "=" with a method name on the right and an event on the left: binds the handler.
void AssignMethodToEvent(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);

// The cast (id 30): true when the cast is finished here; false leaves it to the unary dispatch.
bool ApplyCast(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
// The cast through a cast operator of the operand's class.
void ApplyCastOperator(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);

// Pointer + int, pointer - int, pointer - pointer: false when the operands are not pointer arithmetic.
bool ApplyPointerArithmetic(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);
// "++" and "--", prefix and postfix (ids 6 to 9).
void ApplyIncrementDecrement(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand, bool discard,
                             bool final);
// Unary "&" (id 25).
void ApplyAddressOf(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
// Unary "*" (id 24) on an operand of a pointer class.
void ApplyDereference(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
// Any other unary operator on an operand of a pointer class: refused with a message.
void RejectPointerOperator(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
