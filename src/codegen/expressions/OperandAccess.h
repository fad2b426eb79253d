// Operand access code: an operand on the compile-time stack is finished for its consumer.
//
// An operand's code was emitted only as far as it could be without knowing its use: a variable's
// code leaves the variable's address in DP; a field reached through an object pushes the object,
// sets DP to the field and releases the object again. Once the consumer is known, the missing
// instructions go in at the operand's recorded positions: its value (a counted reference, a copy of
// a value with its references counted) or, for a ref or out argument, its address. After a value
// the operand is an OperandValue; after an address it keeps its kind with AddressPushed set, and
// cannot be used again. What was pushed is released by the operand-release code.
#pragma once

#include "codegen/code/WorksPool.h"
#include "codegen/expressions/OperandClasses.h"

class KScriptEngine;

// Finishes the operand in `slot` of the work's operands by its kind: by reference for the
// modifiers ref (37) and out (38), by value for any other. A property or indexer is read through
// its accessor, which puts the object's record in place of the member's: `slot` then designates it.
// Method names, procedure calls and invalid operands are internal errors (callers refuse them).
void MaterializeOperand(KScriptEngine *engine, KBuildParsingWork &work, int &slot, int modifier);

// An OperandVariable: DP holds the variable's address at its CodePosition.
void MaterializeLocalOperand(KScriptEngine *engine, KBuildParsingWork &work, KBuildParsingWork::KEmulatorItem &operand,
                             bool byReference);
// An OperandField: the value or address goes into a slot reserved beneath the object reference,
// filled while DP is at the field (AccessPosition), before the object's release.
void MaterializeFieldOperand(KScriptEngine *engine, KBuildParsingWork &work, KBuildParsingWork::KEmulatorItem &operand,
                             bool byReference);

// A variable or field of a reference class whose object lives inside its owner (a field declared in
// constructor form): it holds the object, not a reference to one, so it has no reference to store
// into, take out, pass by reference or take the address of.
inline bool IsHeldObject(const KBuildParsingWork::KEmulatorItem &operand) {
    return !IsValueClass(operand.StaticType) && operand.IsValue;
}

// Finishes the operand in `slot` as the object of a member call, for PushCallTarget
// (calls/CallTargets.h): a field becomes a value, a property or indexer is read (`slot` then
// designates the object's record, which holds the value read); a variable, `this`, a constant and a
// value stay as they are.
void MaterializeCallTarget(KScriptEngine *engine, KBuildParsingWork &work, int &slot);

// The error of an object held in place asked for by reference; it ends the compile.
[[noreturn]] void ReportHeldObjectByReference(KScriptEngine *engine, const KBuildParsingWork::KEmulatorItem &operand);
