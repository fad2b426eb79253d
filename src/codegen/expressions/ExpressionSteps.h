// What the steps of the expression walk are handed. There is one step per item kind, declared with
// the unit that compiles the item; every step takes the compile under way and its item and returns
// the item at which the walk goes on (null at the end of the items).
#pragma once

#include <cstdint>

#include "codegen/code/WorksPool.h"
#include "core/Kstrings.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"

class KScriptClass;
class KScriptContext;
class KScriptEngine;
class KScriptObjRoutine;

// One run of the walk: the work it fills and the compile context it hands down unchanged.
struct KExpressionCompile {
    using Item = KScriptParsedType::KSeqItem;
    using Operand = KBuildParsingWork::KEmulatorItem;

    KScriptEngine *Engine = nullptr;
    KBuildParsingWork *Work = nullptr;
    KScriptParsedExp *Expression = nullptr;
    KScriptContext *Scope = nullptr;
    KScriptObjRoutine *Routine = nullptr;
    KScriptClass *Class = nullptr;
    KScriptLocalVars::KLocalVar *ThisParameter = nullptr;
    bool Discard = false;
    int ArgumentModifier = -1;
    // The expression initialises something (its target is set) and this walk began at its first
    // item: a parent initialiser's class name, a constructor argument list.
    bool InitialiserStart = false;

    KBytecode &Code() const noexcept { return *Work->Code; }
    KRtStackWind &Routes() const noexcept { return *Work->Routes; }
    KBuildParsingWork::KEmulator &Operands() const noexcept { return Work->Operands; }
    // The item after `item`, null after the last.
    const Item *Next(const Item *item) const noexcept { return Expression->Next(item); }
    // Reports a compile error at `range`; the compile ends.
    [[noreturn]] void Report(const UString &text, const KScriptLexeme &range) const;
    // Pushes a new operand record (all fields zero but those given) and returns it.
    Operand &Push(int32_t kind, const KScriptLexeme &range);
};
