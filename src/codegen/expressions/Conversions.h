// Conversions of a compiled operand to the class a parameter or operator wants: nothing when the
// classes agree, a new static type when no bit changes (the root object class, the object pointer
// class, null), the base class's part of an object (CastToBase), or the implicit cast routine from
// the operand's class to the target.
#pragma once

#include "codegen/code/WorksPool.h"

class KScriptEngine;
class KScriptObjRoutine;

// Converts the operand in `slot` of the work, passed with `argumentModifier`, to `target` with
// `targetModifier`, inserting the conversion's code into the work. Only pairings that member
// selection accepts reach it.
void ConvertToClass(KScriptEngine *engine, KBuildParsingWork &work, int slot, int argumentModifier,
                    KScriptClass *target, int targetModifier);

// Turns the operand in `slot`, of a reference class derived from `base`, into a value referring to
// the base class's part of the object: its reference is pushed and moved by the part's offset
// right after the operand's code. A base reached through two parents is reported at the operand.
void CastToBase(KScriptEngine *engine, KBuildParsingWork &work, int slot, KScriptClass *base);

// Passes the operand in `slot` to cast routine `cast`: its value is pushed (a property or indexer
// read puts the object's record in its place: `slot` then designates it), a result slot is
// reserved beneath its code, the call follows it, then the routed release of the operand; the
// operand becomes the value of the routine's result class.
void ConvertThroughCast(KScriptEngine *engine, KBuildParsingWork &work, int &slot, KScriptObjRoutine *cast);
