// Routine frames: where every parameter and local variable of a routine lives, as a signed byte
// offset from the frame base of an invocation.
//
// A caller pushes the arguments in parameter-list order (the result slot, this, then the declared
// parameters) and the call pushes the return position and the caller's frame base (the words at
// -8 and -4). So parameters lie below -8, the last one nearest, each in exactly the bytes its caller
// pushed for it (no gap between them); locals lie from 0 upward in declaration order. The code
// generators size arguments with the same functions, so both sides always agree.
#pragma once

#include "model/LocalVars.h"

class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// The bytes an argument takes on the stack: 4 for ref, out and this (a reference), the value size
// of a value type, else 4 (a reference to an object). The entry's type must be resolved.
int ParameterSlotSize(const KScriptLocalVars::KLocalVar &entry);
// The bytes all parameters take together: -8 minus the lowest parameter offset; 0 without
// parameters.
int ParameterAreaSize(const KScriptObjRoutine &routine);
// The bytes a local of this class takes: the value size of a value type, else 4.
int LocalSlotSize(const KScriptObj *type);
// The bytes the locals take: the last local's offset plus its size; 0 without locals. Valid once
// the frame is laid out.
int LocalsAreaSize(const KScriptObjRoutine &routine);

// Lays out one routine's frame: the frame offset of every parameter and local. Value types among
// their classes that are not complete yet are completed first, so their sizes are final. A frame
// whose offsets leave 32 bits is reported at the routine.
void LayoutRoutineFrame(KScriptEngine *engine, KScriptObjRoutine *routine);
// Lays out the frames of every routine the class declares itself: property accessors, indexer
// accessors, then its routines; inherited ones are left as their declaring class laid them out.
void LayoutClassFrames(KScriptEngine *engine, KScriptClass *type);
