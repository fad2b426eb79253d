// KSharedLexeme: a source range held once and shared by every copy of the record that carries it.
//
// A class holds a copy of every field it inherits, and the declaration's range is the same in all
// of them, so the copies share one counted block instead of each carrying the range. The model is
// used by one thread, so the count is a plain one. The empty range needs no block.
#pragma once

#include <utility>

#include "parser/SourcePosition.h"

class KSharedLexeme {
public:
    KSharedLexeme() noexcept = default;
    KSharedLexeme(const KScriptLexeme &range) : block(IsEmpty(range) ? nullptr : new Block{range, 1}) {}
    KSharedLexeme(const KSharedLexeme &other) noexcept : block(other.block) { Retain(block); }
    KSharedLexeme(KSharedLexeme &&other) noexcept : block(std::exchange(other.block, nullptr)) {}
    ~KSharedLexeme() { Drop(block); }

    KSharedLexeme &operator=(const KSharedLexeme &other) noexcept {
        Retain(other.block);
        Drop(std::exchange(block, other.block));
        return *this;
    }
    KSharedLexeme &operator=(KSharedLexeme &&other) noexcept {
        std::swap(block, other.block);
        return *this;
    }
    KSharedLexeme &operator=(const KScriptLexeme &range) { return *this = KSharedLexeme(range); }

    // The range; its address stays the same for as long as a copy holds it.
    const KScriptLexeme &Get() const noexcept { return block != nullptr ? block->Range : EmptyLexeme; }
    operator const KScriptLexeme &() const noexcept { return Get(); }
    const KScriptLexeme *operator->() const noexcept { return &Get(); }

private:
    struct Block {
        KScriptLexeme Range;
        long Holders;
    };
    static bool Same(const KSourcePosition &a, const KSourcePosition &b) noexcept {
        return a.Pointer == b.Pointer && a.Source == b.Source && a.Line == b.Line && a.Column == b.Column;
    }
    static bool IsEmpty(const KScriptLexeme &range) noexcept {
        return Same(range.Begin, EmptyLexeme.Begin) && Same(range.End, EmptyLexeme.End);
    }
    static void Retain(Block *shared) noexcept {
        if (shared != nullptr) ++shared->Holders;
    }
    static void Drop(Block *shared) noexcept {
        if (shared != nullptr && --shared->Holders == 0) delete shared;
    }

    Block *block = nullptr;
};
