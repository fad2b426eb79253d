// The makers of intrinsic members: operators, conversions and routines that no source declares.
// Each is an ordinary static routine of its owner class, found by the ordinary member lookup and
// overload selection, that carries the id of an intrinsic (native marker 1) instead of a body. The
// entry each maker appends to the owner's static routines is public and accessible.
#pragma once

#include "model/IntrinsicId.h"
#include "model/ScriptClass.h"

class KScriptEngine;
class KScriptEnum;
class KScriptObjRoutine;

// An operator named by the symbol of row `operatorId` of the operator table, with result `result`.
// Two operands (`left` set): parameters "LeftOperand" and "RightOperand"; one operand (`left` null):
// parameter "Operand" of class `right`. The routine goes into `right` when `ownerIsRight`, else into
// `left`; its range is the symbol's fixed text, without a file position.
void AddBuiltinOperator(KScriptEngine *engine, int operatorId, KScriptClass *left, KScriptClass *right,
                        bool ownerIsRight, KScriptClass *result, KIntrinsicId intrinsic);

// A conversion from `source` to `target` (the empty name, parameter "Operand"), in the static
// routines of `source`: one the compiler applies by itself when `implicit`, else only on request.
void AddBuiltinCast(KScriptEngine *engine, bool implicit, KScriptClass *source, KScriptClass *target,
                    KIntrinsicId intrinsic);

// A static routine named `name` (a text that lives as long as the model, which is also its range,
// without a file position) in `owner`, a function of class `result` or, with a null result, a
// procedure; the caller appends its parameters with AddBuiltinParameter. The returned entry is
// valid until the owner's static routines next grow.
KScriptClass::KRoutineEnvelop *AddBuiltinRoutine(KScriptEngine *engine, KScriptClass *owner, const char16_t *name,
                                                 KScriptClass *result, KIntrinsicId intrinsic);

// Appends a parameter of class `type` named `name` to the routine (no modifier, no source range);
// `name` is a static text that outlives the model, borrowed, not copied.
void AddBuiltinParameter(KScriptObjRoutine &routine, KScriptClass *type, const char16_t *name);

// The identity comparisons of a reference class: "==" and "!=" with itself (the references compared
// as ints) and with null. Value types (structs, enums, pointer classes, the built-in value classes)
// and the string class get nothing. A comparison the class declares itself among its operators, with
// the same sign and operand classes, is the class's own and is not added.
void AddImplicitComparisons(KScriptEngine *engine, KScriptClass *type);

// The comparisons of an enum: "==" and "!=" with itself, its values compared as ints. Made the
// moment the parser has read the enum's items (the engine's enum hook), so they are the enum's first
// static routines.
void AddEnumComparisons(KScriptEngine *engine, KScriptEnum *type);
