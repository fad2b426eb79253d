// Statement code generation: a routine body becomes code at the end of the assembly code,
// strictly front to back, so every position stays valid once known.
//
// Control flow that leaves a statement early travels as a pending exception: return, break and
// continue throw one of three objects prebuilt in the objects area, throw throws a script object.
// The throwing instruction follows its exception route to the nearest point that deals with it:
// the release code of an enclosing block with locals, a loop's break and continue tests, the
// exception parts of a try statement, or the routine's end. A route whose target lies in an
// enclosing block is recorded in that block's route list and patched when the block's release
// code begins (BuildBlockWindToAssembly).
#pragma once

class KRtStackWind;
class KScriptClass;
class KScriptEngine;
class KScriptObj;
class KScriptObjBlock;
class KScriptObjRoutine;

// What a loop hands its body: whether a break or a continue that belongs to this loop was
// compiled in the body.
struct KLoopContext {
    bool HasBreak = false;
    bool HasContinue = false;
};

// Compiles one statement, and everything nested in it, at the end of the assembly code.
//   parent      what contains the statement: the routine for its body, the block for its
//               statements, the if, for, try or exception statement for its parts
//   scopeBlock  the block in which the statement's names are looked up
//   routine     the routine being compiled (a generic instance's own copy: its locals are read)
//   type        the class being assembled
//   routeList   receives the routes that must reach the release code of the innermost enclosing
//               block that keeps a list; null only where no route can arise (unused)
//   loopContext the innermost enclosing loop, or null
//   hasReturn   set by every return statement
// A statement kind without a rule throws EKUnexpectedExecutionPoint; compile errors pass through.
void BuildAssemblyMethodBody(KScriptEngine *engine, KScriptObj *parent, KScriptObj *statement,
                             KScriptObjBlock *scopeBlock, KScriptObjRoutine *routine, KScriptClass *type,
                             KRtStackWind *routeList, KLoopContext *loopContext, bool &hasReturn);
