// The call of a method of a native library: one variable-length CallLibrary record, from which the
// machine copies the arguments to the host stack, calls the function and stores its result back.
//
// The record: the fixed part (opcode, the method's index in the engine's library-method list until
// linking, the record's length, the arguments' stack bytes, a reserved word, the entry count),
// then one type code per entry (the result's first: void without a result), then the size of every
// struct-typed entry in entry order. A ref, out or this parameter holds a machine address and is
// coded as a pointer whatever its class.
#pragma once

#include "codegen/code/InsertCursor.h"

class KBuildParsingWork;
class KScriptEngine;
class KScriptObjRoutine;

// Inserts the CallLibrary record of `routine` (a native library method whose parameter types are
// resolved) through `cursor` into the work's code; the work's routes only move with it. The caller
// enters the record's position into the library post-link list.
void EmitLibraryCall(KScriptEngine *engine, KBuildParsingWork &work, KInsertCursor cursor,
                     const KScriptObjRoutine *routine);
