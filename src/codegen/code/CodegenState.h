// KCodegenState: what code generation keeps for one compile: the image under construction, the
// pools pass 2 reuses from statement to statement, the link tables and the debug announcements.
// The pipeline makes one per compile and lends it to the engine (`KScriptEngine::Codegen`); code
// generation and the pipeline reach it there. The output above it never does: the pipeline hands
// the output the image, the link targets and the debug points' shared record it reads.
#pragma once

#include <cstdint>

#include "codegen/code/Assembly.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/LinkTargets.h"
#include "codegen/code/WorksPool.h"
#include "core/Klist.h"
#include "core/Kstrings.h"
#include "model/ScriptLookup.h"

class KScriptEngine;

// Told of a string literal object that code generation has just placed in the objects area: the
// offset of its count word and its text. The objects listing lists each one as it is placed, and
// the listing belongs to the output layer above code generation, so the pipeline installs the
// listing's writer here and code generation calls it without knowing it.
using KStringObjectHook = void (*)(KScriptEngine &engine, int32_t h, const UString &text);

class KCodegenState {
public:
    KCodegenState() = default;
    KCodegenState(const KCodegenState &) = delete;
    KCodegenState &operator=(const KCodegenState &) = delete;

    // --- The image under construction ---
    KAssembly Assembly;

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
    KDebugPositionHook OnDebugPosition = nullptr;
    KDebugStepNameHook OnDebugStepName = nullptr;
    KBytecode::KDebugPoints::KShared DebugShared;

    // The writer of the objects listing's string object lines with -WriteDisasm, null otherwise.
    KStringObjectHook OnStringObjectPlaced = nullptr;
    void AnnounceStringObject(KScriptEngine &engine, int32_t h, const UString &text) {
        if (OnStringObjectPlaced != nullptr) OnStringObjectPlaced(engine, h, text);
    }
};
