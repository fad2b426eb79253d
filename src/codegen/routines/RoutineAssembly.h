// Routine assembly: one routine's code appended to the routine code of the program. It frames the
// body: the locals reserved and cleared, the prologue of a constructor (its parents and fields
// constructed, every part given its row) or of a destructor (a pending exception saved), the body,
// the catch of the return exception that `return` raises, the finalisation and epilogue of a
// destructor, and the return. Control leaves statements by exceptions along routes; the routine's
// end is where the routes of its body lead.
#pragma once

class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// Appends the code of `routine`, declared by `type` (the class being assembled), and sets its code
// position. A constructor of a class the machine raises is followed by the machine's entry.
void AssembleRoutine(KScriptEngine *engine, KScriptObjRoutine *routine, KScriptClass *type);
