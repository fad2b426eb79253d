// KScriptEngine: the compiler object of one compilation, the context that every compiler function
// receives as its first argument. It holds the inputs (the sources and the start names, both lent
// by the driver), the names of the output files, the debug and listing machinery, the image under
// construction, the operator table and direct pointers to the built-in classes. The driver makes
// one engine per compile and deletes it before any run; an engine is never reused, copied or moved
// (the operator table keeps a pointer into the engine's assembly).
#pragma once

#include <cstdint>
#include <memory>

#include "base/LibraryTables.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/LinkTargets.h"
#include "codegen/code/WorksPool.h"
#include "core/Klist.h"
#include "core/Kstorage.h"
#include "core/Kstrings.h"
#include "output/ObjectsListing.h"
#include "output/RttiLog.h"
#include "output/RttiPostLink.h"
#include "parser/SourcePosition.h"

class KCode;
class KCompileSteps;
class KCompletionState;
class KDiagnostics;
class KExpressionEngine;
class KParseState;
class KScriptClass;
class KScriptNamespace;
class KScriptObjRoutine;
class KSources;
class KScriptEngine;

// Told of a string literal object that code generation has just placed in the objects area: the
// offset of its count word and its text. The objects listing lists each one as it is placed, and
// the listing belongs to the output layer above code generation, so the pipeline installs the
// listing's writer here and code generation calls it without knowing it.
using KStringObjectHook = void (*)(KScriptEngine &engine, int32_t h, const UString &text);

class KScriptEngine {
public:
    // The image while it is built: the static pool, the RTTI part, the objects area and the code,
    // which the image writer puts into the file one after the other. Positions inside a part are
    // relative to that part until the parts have their final sizes. Every member may still be
    // empty when the engine goes (a compile that stopped early).
    class KAssembly {
    public:
        // The RTTI part: a growable byte storage.
        class KRtti : public KMemStorage {};

        // Frees a block of the storages' allocator (KStorageDetail::Reallocate).
        struct KFreeBlock {
            void operator()(uint8_t *block) const noexcept { KStorageDetail::Free(block); }
        };

        KAssembly() noexcept = default;
        KAssembly(const KAssembly &) = delete;
        KAssembly &operator=(const KAssembly &) = delete;

        // Byte size of the static pool, which is also the image offset of the RTTI part.
        int StaticPoolSize = 0;
        // The RTTI part; made empty just before the RTTI pass.
        std::unique_ptr<KRtti> Rtti;
        // Byte size of the objects area; the operator table keeps a pointer to it.
        int ObjsSize = 0;
        // The objects area, allocated (with KStorageDetail::Reallocate, every byte zeroed) when it
        // is laid out.
        std::unique_ptr<uint8_t[], KFreeBlock> Objs;
        // Where the next string literal object goes in the objects area.
        int ObjsFillPosition = 0;
        // The end of the room reserved for string literal objects, set when the objects area is
        // laid out; a literal placed beyond it would overwrite the native tables, so it is an
        // internal error.
        int ObjsLimit = 0;
        // Running number of the string literals of the class being assembled: an instance of a
        // generic reuses the objects of the instance compiled first, literal by literal.
        int TemplateLiteralIndex = 0;
        // Objects-area offsets of the prebuilt ExceptionForBreak, ExceptionForContinue and
        // ExceptionReturn objects.
        int ExceptionForBreakObj = 0;
        int ExceptionForContinueObj = 0;
        int ExceptionReturnObj = 0;
        // The code of the whole program: every routine is assembled into it.
        KBytecode AssemblyCode;
        // Code positions of the entries through which the machine enters the constructors of the
        // exceptions it raises, one per constructor word of the image footer: the five raised
        // classes in footer order, then ExceptionLibrary's string constructor. -1 until routine
        // assembly appends the entry.
        static constexpr int RaiseEntryLibraryString = 5;
        static constexpr int RaiseEntryCount = 6;
        int32_t RaiseEntries[RaiseEntryCount] = {-1, -1, -1, -1, -1, -1};
    };

    // An item of a class chain: a class whose completion is under way and why (0 asked for, a
    // parent completed first or parents resolved on demand; 1 the class of a field held by value).
    struct KClassesChainItem {
        int Reason;
        KScriptClass *Class;
    };

    KScriptEngine();
    KScriptEngine(const KScriptEngine &) = delete;
    KScriptEngine &operator=(const KScriptEngine &) = delete;
    ~KScriptEngine();

    // --- The compile (CompilePipeline.cpp) ---
    // Compiles the sources with the start names, both lent, into the image and the requested files;
    // once per engine, a second call throws EKInternalError. A compile error throws
    // KScriptParseError (its messages stored in the sources), an internal failure KException; the
    // compile is released on every path. The second form runs the steps of the given table.
    void Compile(KSources *sources, KListObjects<UString, int> *startNames);
    void Compile(KSources *sources, KListObjects<UString, int> *startNames, const KCompileSteps &steps);
    // Ends a compile: releases the parse objects (of the parse state, when there is one) and the
    // program model; after a failure (`finished` false) removes the objects listing. `pass1Done`: pass 1 has walked every class, so no class
    // holds an unresolved parsed type. Never throws; called by Compile.
    void ReleaseAfterCompile(bool pass1Done, bool finished);
    void ReleaseAfterCompile(bool pass1Done, bool finished, const KCompileSteps &steps);
    // Set by a command whose process ends after the compile: a finished compile then leaves the
    // program model to the process's exit, which gives its memory back at once, instead of freeing
    // it object by object. A failed compile frees it as always.
    bool LeaveModelToExit = false;

    // --- Debug announcements ---
    // Sets both hooks when debug information is written, clears them otherwise.
    void InstallDebugHooks(bool writeDebug) noexcept;
    // Announce to the code buffer whose debug points are given, when the hooks are installed: the
    // source range of the code that follows, or a comment line for code without source.
    void AnnounceDebugPosition(KBytecode::KDebugPoints &points, const KScriptLexeme &range) {
        if (OnDebugPosition != nullptr) (points.*OnDebugPosition)(this, range);
    }
    void AnnounceDebugStepName(KBytecode::KDebugPoints &points, UString text, bool pin) {
        if (OnDebugStepName != nullptr) (points.*OnDebugStepName)(this, static_cast<UString &&>(text), pin);
    }

    // --- Inputs and outputs ---
    KSources *Sources = nullptr;  // lent by the driver
    UString OutputDirectory;      // of the first user source, with its trailing separator
    UString OutputBaseName;       // the first user source's name without directory and extension
    UString VmFileName;
    UString DebugFileName;
    UString DisasmFileName;
    UString RttiDisasmFileName;
    UString ObjsDisasmFileName;
    KListObjects<UString, int> *StartupNames = nullptr;  // lent by the driver
    // Static methods that may be the start procedure, in declaration order; borrowed.
    KList<KScriptObjRoutine *, int> StartupCandidates;
    KCode *Code = nullptr;  // the reader of the sources
    KDiagnostics *Diagnostics = nullptr;  // the store every compile error and note goes into

    // The root namespace "Root", which owns the whole program model, and its first member
    // "Internal", which holds the classes the compiler makes for itself (pointer classes).
    std::unique_ptr<KScriptNamespace> RootNamespace;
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

    // --- Debug information ---
    KDebugPositionHook OnDebugPosition = nullptr;
    KDebugStepNameHook OnDebugStepName = nullptr;
    KBytecode::KDebugPoints::KShared DebugShared;

    // The objects listing, open from the end of pass 1 with -WriteDisasm.
    using KDebugObjsLog = ::KDebugObjsLog;
    KDebugObjsLog ObjsLog;
    // The writer of the listing's string object lines with -WriteDisasm, null otherwise.
    KStringObjectHook OnStringObjectPlaced = nullptr;
    void AnnounceStringObject(int32_t h, const UString &text) {
        if (OnStringObjectPlaced != nullptr) OnStringObjectPlaced(*this, h, text);
    }
    // With -WriteDisasm: the rows that class completion lays out, for the RTTI listing, and the
    // listing's file.
    KDebugRttiLog RttiLog;

    // --- The image under construction ---
    KAssembly Assembly;
    std::unique_ptr<KExpressionEngine> ExpressionEngine;  // the operator table

    // The slots of the RTTI part that are linked once the image parts have their sizes.
    KRttiPostLink RttiPostLink;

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

    // --- Code generation ---
    // How many classes pass 2 has finished; pass 2 walks again until a walk finishes none (an
    // instance first named inside a body is made while pass 2 runs).
    int AssembledClassCount = 0;
    // The work records of the expression compiles, reused from statement to statement.
    KBuildingWorksPool WorksPool;
    // A candidate of an overload resolution that fits only through conversions: where its cursor
    // stood and how many arguments need a conversion. A host record only.
    struct KOverloadCase {
        KScriptLookup Lookup;
        int32_t ConversionCount = 0;
    };
    // The candidates of the last member selection; emptied when the next one starts.
    KList<KOverloadCase, int> OverloadCases;
    // The RTTI rows and routines that code operands name by index until the image is linked.
    KLinkTargets LinkTargets;

    // --- Where the compile stands ---
    // The begin of the declaration, statement or expression item being compiled, the no-position
    // point outside every such item (KCompilePlace keeps it). An internal failure leaves it at the
    // innermost item, where the driver reports it.
    KSourcePosition CompilePlace = {nullptr, -1, 0, 0};
};
