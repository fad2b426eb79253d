// KSharedLexeme: a source range held once and shared by every copy of the record that carries it.
//
// A class holds a copy of every indexer it inherits, and the declaration's range is the same in all
// of them, so the copies share one counted block instead of each carrying the range; declaration
// records shared by field and property copies hold theirs the same way. The empty range needs no
// block.
#pragma once

#include "base/SourcePosition.h"
#include "model/SharedRecord.h"

class KSharedLexeme {
public:
    KSharedLexeme() noexcept = default;
    KSharedLexeme(const KScriptLexeme &range) {
        if (!IsEmpty(range)) *shared = range;
    }
    KSharedLexeme &operator=(const KScriptLexeme &range) { return *this = KSharedLexeme(range); }

    // The range; its address stays the same for as long as a copy holds it.
    const KScriptLexeme &Get() const noexcept { return shared.Holds() ? *shared : EmptyLexeme; }
    operator const KScriptLexeme &() const noexcept { return Get(); }
    const KScriptLexeme *operator->() const noexcept { return &Get(); }

private:
    static bool Same(const KSourcePosition &a, const KSourcePosition &b) noexcept {
        return a.Pointer == b.Pointer && a.Source == b.Source && a.Line == b.Line && a.Column == b.Column;
    }
    static bool IsEmpty(const KScriptLexeme &range) noexcept {
        return Same(range.Begin, EmptyLexeme.Begin) && Same(range.End, EmptyLexeme.End);
    }

    KSharedRecord<KScriptLexeme> shared;
};
