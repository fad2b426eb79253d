// Operators compiled as the call of an operator member: a static routine of an operand's class
// named by the operator's symbol, built in (an intrinsic emitter writes its one instruction) or
// declared by the program (a bytecode or native library routine). Member selection picks the
// member by the operand classes before any operand code is written; then the operands are
// finished and converted at their recorded positions, the result slot goes in beneath the result
// operand's code, the member is called and the operands are released, the last one routed.
#pragma once

#include "codegen/code/WorksPool.h"
#include "parser/OperatorTable.h"
#include "vm/Opcodes.h"

class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// The lazy instruction that "&&" or "||" lays down between its operands: when the left value
// decides the result it is stored into the result slot and the right operand is jumped over.
inline KVMOp LazyInstruction(int op) { return op == OpLogicalAnd ? KVMOp::LazyLogicalAnd : KVMOp::LazyLogicalOr; }

// Refuses the operand in `slot` as an operand of the operator at `index`: a method name or a
// procedure call is reported at the operand.
void CheckOperatorOperand(KScriptEngine *engine, const KBuildParsingWork &work, int index, int slot);

// A binary operator other than "=" on the operands in slots `left` and `right` (the top); its
// operator is entry `index` of the work's operator stack. A method name or a procedure call on
// the left is refused; pointer arithmetic is tried before the member. On return the left record
// is the result value and the right record is gone.
void ApplyBinaryOperatorMember(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right);

// A unary operator on the operand in slot `operand` (the top): the operand is pushed, the member
// selected and applied. On return the record is the result value (unary "+" of int and double
// leaves the pushed operand as it is).
void ApplyUnaryOperatorMember(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand);

// Applies the chosen unary member `routine`, whose result class is `result`, to the pushed operand
// in slot `operand`: nothing for the identity of unary "+"; else the result slot beneath the
// operand's code, the call at the end, the operand's routed release, and the record becomes the
// result value. The cast through a cast operator applies its routine with it.
void ApplyUnaryMemberCall(KScriptEngine *engine, KBuildParsingWork &work, int operand, KScriptObjRoutine *routine,
                          KScriptClass *result);
