// The place of the compile: a scope guard that names the declaration, statement or expression it
// compiles as the engine's current place for its lifetime.
#pragma once

#include <exception>

#include "base/ScriptEngine.h"
#include "base/SourcePosition.h"

// Makes the begin of `range` the engine's place while the guard lives; a range without a source
// position (a compiled expression, an implicit routine) leaves the enclosing place. The place
// before is put back when the guard ends normally; an exception leaving the scope keeps the inner
// place, so the failure reports where it arose.
class KCompilePlace {
public:
    KCompilePlace(KScriptEngine &engine, const KScriptLexeme &range) noexcept
        : engine(engine), previous(engine.CompilePlace), exceptionsAtEntry(std::uncaught_exceptions()) {
        if (range.Begin.Source >= 0) engine.CompilePlace = range.Begin;
    }
    KCompilePlace(const KCompilePlace &) = delete;
    KCompilePlace &operator=(const KCompilePlace &) = delete;
    ~KCompilePlace() {
        if (std::uncaught_exceptions() == exceptionsAtEntry) engine.CompilePlace = previous;
    }

    // Moves the place to the next item of the same scope, when that item has a source position.
    void MoveTo(const KScriptLexeme &range) noexcept {
        if (range.Begin.Source >= 0) engine.CompilePlace = range.Begin;
    }

private:
    KScriptEngine &engine;
    KSourcePosition previous;
    int exceptionsAtEntry;
};
