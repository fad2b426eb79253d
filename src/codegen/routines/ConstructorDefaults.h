// The prologue of a constructor of a reference class: every part that stands for a parent the class
// names itself is constructed (by the constructor's own initialiser for that parent, or by the
// parent's default constructor), then the class's own fields get their initial values.
//
// A parent's default constructor that does nothing of its own is not called; one that only calls
// its own parents is replaced by those calls on its parts. The flags NoOwnCode and ParentCalls that
// this decision reads are final on a parent's constructors, since parents are assembled first.
#pragma once

#include <cstdint>

#include "model/ScriptClass.h"

class KRtStackWind;
class KScriptEngine;
class KScriptObjRoutine;

// The envelope of the default constructor (no parameters besides the implicit ones) of `parent`
// among the members of `type`, whose lists hold copies of every inherited member, so the envelope's
// accessible flag is the one seen from `type`; null when there is none.
KScriptClass::KRoutineEnvelop *FindDefaultConstructor(KScriptClass *parent, KScriptClass *type);

// Appends the prologue of `constructor` of `type` to the routine code; the routes of its code join
// `routeList`. A missing or private parent default constructor and the expression compiler's
// reports on initialisers end the compile; the works pool is empty afterwards on every path.
void CompleteConstructorDefaults(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                                 KRtStackWind &routeList);

// Appends the construction of the part at `partOffset` of the object by `target`, a default
// constructor: its call, or the calls that stand for it, or nothing.
void EmitDefaultConstructorCall(KScriptEngine *engine, KScriptObjRoutine *target, int32_t partOffset,
                                KRtStackWind &routeList, KScriptObjRoutine *constructor);
