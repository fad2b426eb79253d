// The operators on pointers and variables that write code of their own instead of calling an
// operator member, branches of ApplyOperator. Each takes the engine, the work, the index of its
// operator on the work's operator stack and the slots of the operand records ApplyOperator found
// (0 = the bottom of the operand model).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// Pointer + int, pointer - int, pointer - pointer: false when the operands are not pointer arithmetic.
bool ApplyPointerArithmetic(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);
// Unary "&" (OpAddressOf).
void ApplyAddressOf(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
// Unary "*" (OpDereference) on an operand of a pointer class.
void ApplyDereference(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
// Any other unary operator on an operand of a pointer class: refused with a message.
void RejectPointerOperator(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);
