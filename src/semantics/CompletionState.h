// KCompletionState: the state of class completion (pass 1) for one compile, reached through the
// engine's `Completion`. The pipeline makes it for the compile; it lives until the compile ends,
// because code generation names generic instances and makes pointer classes that are completed
// then. Only semantic analysis and the pipeline read it.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "core/Klist.h"
#include "model/ScriptClass.h"

class KCompletionState {
public:
    // The classes whose parents are being resolved, innermost last: resolving them again meanwhile
    // is an internal error, never a second round.
    KList<KScriptClass *, int> ClassesResolvingParents;
    // The classes whose completion steps up to the completed flag are running, innermost last:
    // completing one of them again meanwhile is an internal error.
    KList<KScriptClass *, int> ClassesUnderCompletion;
    // Completed classes whose static slots, frames and used instances are still to be done, in
    // completion order; the outermost completion works through them once nothing is under way.
    KList<KScriptClass *, int> CompletionQueue;
    bool DrainingCompletionQueue = false;
    // Levels of completion work on the stack (parents and contained values completed first).
    int NestingDepth = 0;
    // How many classes have been completed; pass 1 walks again until a walk adds none.
    int CompletedClassCount = 0;
    // Set once pass 1 has ended: a pointer class made later is completed at once.
    bool CompleteNewPointerClasses = false;
    // The generic instances made since pass 1 or the expression compiler last completed them, in
    // the order made: an instance first named in an expression (through a qualifier or a generic
    // argument of the name) is made while pass 2 runs, and is completed before the name is used.
    KList<KScriptClass *, int> InstancesToComplete;
    // Every generic instance made, filed under a hash of its generic and its argument classes, so
    // that a use finds its instance without walking the generic's instances.
    std::unordered_multimap<size_t, KScriptClass *> InstancesByArguments;
    // With -WriteDisasm: every row of every class whose rows are laid out, in the order laid out,
    // for the RTTI listing (the pipeline hands them to it).
    KList<KScriptClass::KRtti *, int> RttiRowsToList;
};
