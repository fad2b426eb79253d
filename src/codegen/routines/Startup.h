// The start-up stub: the first 22 bytes of the assembly code, the code the machine runs first. It
// calls the program's start procedure and turns the way that procedure ends into the end of the
// run: its result (0 for a procedure) as exit code, or an unhandled exception printed, released
// and exit code -1.
#pragma once

class KScriptEngine;
class KScriptObjRoutine;

// True when the routine, a start-named static routine with one declared parameter, can be called
// by the stub: it has code of its own, its parameter is a string passed by value, and a function
// returns int or bool, which the machine reads from the 4-byte return slot.
bool IsStartProcedure(const KScriptEngine *engine, const KScriptObjRoutine &routine);

// Keeps the candidates that can be the start procedure and writes the stub calling the one left
// at the start of the (empty) assembly code. None left: MessageNoStartPoint; several: MessageSeveralStartPoints naming
// them in declaration order; both end the compile. Once per compile, before pass 2.
void BuildStartup(KScriptEngine *engine);
