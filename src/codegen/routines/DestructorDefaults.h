// The epilogue of a destructor: the releases of the references held by the fields the class
// declares itself, then the destruction of every part that stands for a parent the class names
// itself, the last named first. Before a parent's destructor runs, each of that parent's parts gets
// back the row it has in an object of the parent itself, so the parent's code dispatches through
// the parent's own rows.
#pragma once

#include <cstdint>

class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// Appends the epilogue of `destructor` of `type` to the routine code.
void CompleteDestructorDefaults(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *destructor);

// Appends the destruction of the parents that `type` names itself, its part lying at `partOffset`
// of the object; a parent destructor without own code is replaced by the destruction of its own
// parents.
void EmitParentDestructorCalls(KScriptEngine *engine, KScriptClass *type, int32_t partOffset,
                               KScriptObjRoutine *destructor);
