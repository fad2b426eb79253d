// Conversions of a compiled operand to the class a parameter or operator wants: nothing when the
// classes agree, a new static type when no bit changes (the root object class, the object pointer
// class, null), the base class's part of an object (CastToBase), or the implicit cast routine from
// the operand's class to the target.
#pragma once

#include "codegen/expressions/WorksPool.h"

class KScriptEngine;

// Converts the operand in `slot` of the work, passed with `argumentModifier`, to `target` with
// `targetModifier`, inserting the conversion's code into the work. Only pairings that member
// selection accepts reach it.
void ConvertToClass(KScriptEngine *engine, KBuildParsingWork &work, int slot, int argumentModifier,
                    KScriptClass *target, int targetModifier);

// Turns the operand in `slot`, of a reference class derived from `base`, into a value referring to
// the base class's part of the object: its reference is pushed and moved by the part's offset
// right after the operand's code. A base reached through two parents is reported at the operand.
void CastToBase(KScriptEngine *engine, KBuildParsingWork &work, int slot, KScriptClass *base);
