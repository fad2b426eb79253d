// Small helpers shared by the reader's source files (not part of the reader's interface).
#pragma once

#include "base/SourcePosition.h"
#include "parser/Code.h"

namespace ReaderUnits {

// Adds columns with wrap-around instead of signed overflow (a TAB counts 8, so a pathological line
// could pass INT_MAX).
inline void AddColumns(KSourcePosition &position, unsigned long columns) noexcept {
    position.Column = static_cast<int>(static_cast<unsigned>(position.Column) + static_cast<unsigned>(columns));
}

// Moves a position over `units` units of one line, one column each.
inline void Advance(KSourcePosition &position, long units) noexcept {
    position.Pointer += units;
    AddColumns(position, static_cast<unsigned long>(units));
}

// Consumes one line end at `position` (CR LF counts as one).
inline void PassLineEnd(KSourcePosition &position, const char16_t *end) noexcept {
    const bool crlf = position.Pointer[0] == u'\r' && position.Pointer + 1 < end && position.Pointer[1] == u'\n';
    position.Pointer += crlf ? 2 : 1;
    ++position.Line;
    position.Column = 1;
}

// The length of `text` when all its units stand at `at` before `end`, else -1.
inline int TextLengthAt(const char16_t *at, const char16_t *end, const char16_t *text) noexcept {
    int length = 0;
    for (; text[length] != 0; ++length)
        if (at + length >= end || at[length] != text[length]) return -1;
    return length;
}

// Whether a word of `length` units, matched just before `after`, runs on into a name: its last unit
// and the unit after it (before `end`) are both word units.
inline bool RunsIntoName(const char16_t *word, int length, const char16_t *after, const char16_t *end) noexcept {
    return length > 0 && IsWordUnit(word[length - 1]) && after < end && IsWordUnit(*after);
}

}  // namespace ReaderUnits
