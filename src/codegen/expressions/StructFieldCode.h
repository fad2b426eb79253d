// Reference counting of the references a struct value or an object holds in its fields.
//
// Objects are reference-counted, and a value of a value type can hold references in its fields,
// also in fields of nested structs. A copy of such a value gives each of those references one
// more owner; a value, a variable or an object going away releases each of them. The code works
// relative to DP, which the caller points at the value or object first; a nested struct is reached
// by saving DP on the stack, moving it to the nested value and restoring it afterwards.
//
// An object held in place (a field of a class declared with constructor arguments) is a block
// inside its owner at the field's offset: its count word first, then the object. The owner holds
// it for life; when the owner goes, the object's destructor is called directly, and the owner's
// block is freed whole.
#pragma once

#include <cstdint>

#include "codegen/code/InsertCursor.h"
#include "model/LocalVars.h"

class KBytecode;
class KBuildParsingWork;
class KRtStackWind;
class KScriptClass;
class KScriptEngine;

// Inserts through `cursor` into the work's code the count increments of every reference a value of
// `type` holds (nested structs included); DP addresses the value when the code runs. True when it
// inserted anything. The cursor's insertion position must move with what goes in (not the
// {Start, ...} form).
bool InsertStructFieldAddRefs(KScriptEngine *engine, KBuildParsingWork &work, KInsertCursor cursor,
                              const KScriptClass *type);

// Inserts at `position`, which moves past everything inserted, the releases of the references
// held in the fields that `type` declares itself (inherited fields are left to the parents'
// destructors), nested structs included, and the destructor calls of the objects it holds in
// place; DP addresses the value or object when the code runs. `routes` (may be null) only moves
// with the code. True when it inserted anything.
bool EmitStructFieldRelease(KScriptEngine *engine, KBytecode &code, int32_t &position, KRtStackWind *routes,
                            const KScriptClass *type);

// Whether EmitStructFieldRelease of `type` has anything to do.
bool HasOwnManagedFields(KScriptEngine *engine, const KScriptClass *type);

// Appends to the routine code the end of life of one frame variable. A parameter's references are
// released in place (its frame goes with the call). A block local is also left null, so that a
// block entered again (a loop body) starts it from null: a reference is moved out of its slot
// before it is released, and a struct's bytes are zeroed after its fields are released.
void EmitVariableCleanup(KScriptEngine *engine, const KScriptLocalVars::KLocalVar &variable);
