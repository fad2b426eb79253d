// Operand release: what an operand left on the machine's stack is taken off once its consumer is
// done. A counted reference loses its count (its object goes with the last one), a value-type copy
// releases the references in its fields and is removed, a pushed address is dropped, and an owner
// counted to keep a field's address valid loses that count.
//
// Each instruction goes in at a release cursor, a code position that then moves past it. The plain
// form records stack deltas; the routed form uses the instructions that also pass on a pending
// script exception (after a call) and records routes. A release that may run a destructor is
// followed at once by its destructor tail.
#pragma once

#include <cstdint>

#include "codegen/code/WorksPool.h"

class KScriptEngine;

// Releases the operand in `slot` by its kind. A property or indexer operand releases what its
// object (the operand beneath it) has on the stack; a static property has nothing.
void ReleaseOperand(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, int slot, bool routed);

// Releases, routed, a variable that EmitOperandPush pushed as a this argument with `thisOffset`.
void InsertOperandRelease(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor,
                          const KBuildParsingWork::KEmulatorItem &operand, int32_t thisOffset);

// Releases, routed, the object in `objectSlot` after an accessor call, as PushCallTarget prepared
// it with `thisOffset`: the this argument and, for a value-type copy beneath it, the result slot
// and address above the copy (the size PushCallTarget recorded), then the copy itself.
void ReleaseAccessorObject(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, int objectSlot,
                           int32_t thisOffset);
