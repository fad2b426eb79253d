// Operands as the object of a member call: the this argument of a method or accessor.
//
// The this offset moves the object to the part that the member's class describes (0 for a member
// of the object's own class). A reference is pushed null-tested and counted, a value-type variable
// by its address (its owner counted when it lives inside an object), `this` uncounted. A value on
// the stack that is of a value type stays where it is: its address is pushed above it, with a
// result slot between them, and the caller moves the result over it afterwards.
#pragma once

#include <cstdint>

#include "codegen/code/WorksPool.h"

class KScriptEngine;

// Pushes an OperandVariable as a this argument and sets its AddressPushed; released by
// InsertOperandRelease with the same offset.
void EmitOperandPush(KScriptEngine *engine, KBuildParsingWork &work, KBuildParsingWork::KEmulatorItem &operand,
                     int32_t thisOffset);

// Makes `target` the this argument of a call whose result takes `resultSize` stack bytes (0 for
// none) and records that size in its CallTargetResultSize. The target is finished already
// (MaterializeCallTarget, expressions/OperandAccess.h): a variable, `this`, a constant or a value;
// any other kind is an internal error. True when a value-type copy of the object lies beneath the
// pushed address, with a zeroed result slot between them.
bool PushCallTarget(KScriptEngine *engine, KBuildParsingWork &work, KBuildParsingWork::KEmulatorItem &target,
                    int32_t thisOffset, int32_t resultSize);
