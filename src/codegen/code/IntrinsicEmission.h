// Applying an intrinsic emitter: the one instruction of a built-in operator, conversion or routine
// goes into expression code.
//
// The operator compiler applies an emitter at a position that may lie in front of code already
// written (the operand of "++" is followed by its own further code), so the instruction is
// inserted, not appended: the code behind it, the route records, the debug points and the five
// post-link lists all move with it. The position is a cursor that ends behind the instruction, so
// two emitters applied with one cursor lay their instructions down in calling order.
//
// Every emitter writes its whole instruction, the opcode and zeros. An instruction of the raising
// form (a TOVIC_INTRINSIC_ROUTED row of model/Intrinsics.def) adds a route record {position,
// stack delta 0, its route operand offset} in front of the records at the position and behind the
// marks there; the route resolution of the expression fills the operand later. `EmitOp_Nop` is applied like any other, though the operator compiler never does.
#pragma once

#include <cstdint>

#include "codegen/code/IntrinsicEmitters.h"

class KBuildParsingWork;

// Inserts the instruction of `emitter` into the work's code at `position` and advances the
// position past it; the work's route list covers the code. Returns the address of the
// instruction's first byte, valid until the code next grows. A growth that fails leaves the code,
// the routes, the debug points, the post-link lists and the position as they were. A position
// outside the code throws EKListError; a work without its code buffer or route list throws
// EKUnexpectedExecutionPoint.
uint8_t *EmitIntrinsic(const KIntrinsicEmitter &emitter, KBuildParsingWork &work, int32_t &position);
