// The compile pipeline. CompileProgram runs every step of a compile in its fixed order: output
// names and the removal of old outputs, the start names, the operator table, the program model's
// namespaces, the debug hooks, then the steps of the other parts of the compiler from the step
// table (built-in classes, declarations, pass 1, objects area and start-up stub, pass 2, RTTI pass,
// final assembly, linking, the image and the requested files). ReleaseAfterCompile ends every
// compile, successful or not, by releasing what it built.
#pragma once

#include "core/Klist.h"
#include "core/Kstrings.h"

class KCompileSteps;
class KScriptEngine;
class KSources;

// What a finished compile does with the program model: frees it object by object, or leaves it to
// the process's exit, which gives its memory back at once (a command whose process ends after the
// compile). A failed compile frees it always.
enum class KModelAtEnd { Free, LeaveToExit };

// Compiles the sources with the start names, both lent, into the image and the requested files;
// once per engine, a second call throws EKInternalError. A compile error throws KScriptParseError
// (its messages stored in the sources), an internal failure KException; the compile is released on
// every path. The second form runs the steps of the given table and ends with the model as
// `modelAtEnd` says.
void CompileProgram(KScriptEngine &engine, KSources *sources, KListObjects<UString, int> *startNames);
void CompileProgram(KScriptEngine &engine, KSources *sources, KListObjects<UString, int> *startNames,
                    const KCompileSteps &steps, KModelAtEnd modelAtEnd = KModelAtEnd::Free);

// Ends a compile: releases the parse objects (of the parse state, when there is one) and the
// program model; after a failure (`finished` false) removes the objects listing. `pass1Done`: pass 1
// has walked every class, so no class holds an unresolved parsed type. Never throws; called by
// CompileProgram.
void ReleaseAfterCompile(KScriptEngine &engine, bool pass1Done, bool finished);
void ReleaseAfterCompile(KScriptEngine &engine, bool pass1Done, bool finished, const KCompileSteps &steps,
                         KModelAtEnd modelAtEnd = KModelAtEnd::Free);

// Appends the start names used when the command line gives none: "СтартПрограммы", then "Startup".
void AddDefaultStartNames(KListObjects<UString, int> &names);
