// KScriptEngine: the compiler object of one compilation, the context that every compiler function
// receives as its first argument. It holds the inputs (the sources and the start names, both lent
// by the driver), the image parts the front end lays out, the operator table and the program model
// (each made by its own layer, which also sets how it is freed), direct pointers to the built-in
// classes, and each pass's state, lent. The driver makes one engine per compile and deletes it
// before any run; an engine is never reused, copied or moved (the operator table keeps a pointer to
// the engine's ObjsSize).
#pragma once

#include <cstdint>
#include <memory>

#include "base/LibraryTables.h"
#include "base/SourcePosition.h"
#include "core/Klist.h"
#include "core/Kstorage.h"
#include "core/Kstrings.h"

class KCode;
class KCodegenState;
class KCompletionState;
class KDiagnostics;
class KExpressionEngine;
class KOutputState;
class KParseState;
class KScriptClass;
class KScriptNamespace;
class KScriptObjRoutine;
class KSources;

// An object the engine owns but the base neither makes nor frees: the layer that makes it sets the
// function that frees it along with it.
template <class T> using KOwnedByLayer = std::unique_ptr<T, void (*)(T *)>;

class KScriptEngine {
public:
    KScriptEngine() = default;
    KScriptEngine(const KScriptEngine &) = delete;
    KScriptEngine &operator=(const KScriptEngine &) = delete;
    ~KScriptEngine() = default;

    // --- Inputs and outputs ---
    KSources *Sources = nullptr;                         // lent by the driver
    KListObjects<UString, int> *StartupNames = nullptr;  // lent by the driver
    // Static methods that may be the start procedure, in declaration order; borrowed.
    KList<KScriptObjRoutine *, int> StartupCandidates;
    KCode *Code = nullptr;                // the reader of the sources: the parsers' and the pipeline's alone
    KDiagnostics *Diagnostics = nullptr;  // the store every compile error and note goes into

    // The root namespace "Root", which owns the whole program model, and its first member
    // "Internal", which holds the classes the compiler makes for itself (pointer classes). The model
    // makes both (CreateRootNamespaces).
    KOwnedByLayer<KScriptNamespace> RootNamespace{nullptr, nullptr};
    KScriptNamespace *InternalNamespace = nullptr;

    // The parser's scratch (loop depth, reusable parse objects, the enum hook), made by the
    // pipeline for the compile; null outside one.
    KParseState *Parse = nullptr;

    // The declared native libraries and methods with the running sizes of their tables, in
    // declaration order; the declaration parser fills them, the objects area and the link step
    // read them.
    using KLibraryItem = ::KLibraryItem;
    using KLibraryMethodItem = ::KLibraryMethodItem;
    using KLibraries = ::KLibraries;
    using KLibrariesMethods = ::KLibrariesMethods;
    KLibraries Libraries;
    KLibrariesMethods LibrariesMethods;

    // --- The image parts the front end lays out ---
    // Byte size of the static pool, which is also the image offset of the RTTI part; class
    // completion gives each static field its place in it.
    int StaticPoolSize = 0;
    // Byte size of the objects area: the prebuilt objects, then the room that string constants
    // take as the expression reader meets them; the operator table keeps a pointer to it.
    int ObjsSize = 0;
    // Where the next string literal object goes in the objects area, behind the prebuilt objects.
    int ObjsFillPosition = 0;
    // Objects-area offsets of the prebuilt ExceptionForBreak, ExceptionForContinue and
    // ExceptionReturn objects.
    int ExceptionForBreakObj = 0;
    int ExceptionForContinueObj = 0;
    int ExceptionReturnObj = 0;

    // The operator table, made by the parser (MakeOperatorTable) for the compile.
    KOwnedByLayer<KExpressionEngine> ExpressionEngine{nullptr, nullptr};

    // Code generation's state for the compile (the image under construction among it), lent by the
    // pipeline; read by code generation and the pipeline alone.
    KCodegenState *Codegen = nullptr;

    // The output's state (the file names, the listings, the RTTI post-link), lent by the pipeline.
    KOutputState *Output = nullptr;

    // --- Built-in classes, lent by the root namespace from their registration on ---
    KScriptClass *ClassObject = nullptr;
    KScriptClass *ClassObjectPointer = nullptr;
    KScriptClass *ClassMetatype = nullptr;
    KScriptClass *ClassByte = nullptr;
    KScriptClass *ClassInt = nullptr;
    KScriptClass *ClassDouble = nullptr;
    KScriptClass *ClassString = nullptr;
    KScriptClass *ClassBool = nullptr;
    KScriptClass *ClassNull = nullptr;
    KScriptClass *ClassException = nullptr;
    KScriptClass *ClassExceptionForBreak = nullptr;
    KScriptClass *ClassExceptionForContinue = nullptr;
    KScriptClass *ClassExceptionReturn = nullptr;
    KScriptClass *ClassExceptionNoObject = nullptr;
    KScriptClass *ClassExceptionDivideByZero = nullptr;
    KScriptClass *ClassExceptionInvalidCast = nullptr;
    KScriptClass *ClassExceptionAmbiguousCast = nullptr;
    KScriptClass *ClassExceptionLibrary = nullptr;
    KScriptClass *ClassMemory = nullptr;

    // --- Class completion ---
    // Pass 1's queues and counters, made by the pipeline for the compile; null outside one.
    KCompletionState *Completion = nullptr;

    // --- Where the compile stands ---
    // The begin of the declaration, statement or expression item being compiled, the no-position
    // point outside every such item (KCompilePlace keeps it). An internal failure leaves it at the
    // innermost item, where the driver reports it.
    KSourcePosition CompilePlace = {nullptr, -1, 0, 0};
    // The end of the last source, where reading the sources stopped; the pipeline sets it once the
    // declarations are read. What is found later and blames no declaration (no start procedure, an
    // output file that cannot be made) is reported there.
    KSourcePosition SourcesEnd = {nullptr, -1, 0, 0};
};
