// Keywords with their word-boundary rules, and names.
#include <bit>

#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "parser/Code.h"
#include "parser/ReaderUnits.h"

using ReaderUnits::Advance;
using ReaderUnits::RunsIntoName;
using ReaderUnits::TextLengthAt;

namespace {

// Moves `position` past `word` when it stands there; the word's length, or -1.
int PassWord(KSourcePosition &position, const char16_t *end, const char16_t *word) {
    const int length = TextLengthAt(position.Pointer, end, word);
    if (length >= 0) Advance(position, length);
    return length;
}
}  // namespace

bool KCode::MatchKeywordRow(const char16_t *word, const char16_t *second) {
    SkipBlanks();
    KSourcePosition copy = Position;
    const int length = PassWord(copy, TextEnd, word);
    if (length < 0) return false;
    if (second == nullptr) {
        if (RunsIntoName(word, length, copy.Pointer, TextEnd)) return false;
    } else {
        if (copy.Pointer >= TextEnd || IsWordUnit(*copy.Pointer)) return false;
        SkipBlanksAndComments(copy);
        if (PassWord(copy, TextEnd, second) < 0 || (copy.Pointer < TextEnd && IsWordUnit(*copy.Pointer))) return false;
    }
    LastToken = {Position, copy};
    Position = copy;
    return true;
}

bool KCode::MatchKeyword(int row) {
    const KKeywordDefinition &definition = Keywords[row];
    for (int language = 0; language < 2; ++language) {
        const char16_t *second = definition.SecondWords != nullptr ? definition.SecondWords[language] : nullptr;
        if (MatchKeywordRow(definition.Words[language], second)) return true;
    }
    return false;
}

int KCode::FindReservedKeyword() {
    // Blanks are passed once here (each row's match would pass them again, finding none); then only
    // the rows with a word beginning with the unit at the position can match.
    SkipBlanks();
    if (AtEnd()) return -1;
    for (KReservedRowSet rows = ReservedRowsStartingWith(*Position.Pointer); rows != 0; rows &= rows - 1) {
        const int row = ReservedKeywordRows[size_t(std::countr_zero(rows))];
        if (MatchKeyword(row)) return row;
    }
    return -1;
}

namespace {
// Whether [first, last), a name of at least one unit, is the first word of a reserved row in either
// language (case matters).
bool IsReservedWord(const char16_t *first, const char16_t *last) {
    for (KReservedRowSet rows = ReservedRowsStartingWith(*first); rows != 0; rows &= rows - 1) {
        const KKeywordDefinition &definition = Keywords[ReservedKeywordRows[size_t(std::countr_zero(rows))]];
        for (const char16_t *word : {definition.Words[0], definition.Words[1]})
            if (word[0] == *first && TextEqualsRange(word, first, last)) return true;
    }
    return false;
}
}  // namespace

bool KCode::ReadIdentifier(bool report, bool keepStart) {
    if (!keepStart) {
        SkipBlanks();
        LastToken.Begin = Position;
    }
    if (AtEnd()) {
        if (report) ReportError(InternationalMessage(MessageSourceEndNameExpected));
        return false;
    }
    if (!IsNameLetter(*Position.Pointer)) {
        if (report) ReportError(InternationalMessage(MessageNameExpected));
        return false;
    }
    const char16_t *first = Position.Pointer;
    const char16_t *last = first;
    while (last < TextEnd && IsWordUnit(*last)) ++last;
    Advance(Position, last - first);
    // The range is set before the reserved-word test, so a report there covers the word.
    LastToken.End = Position;
    if (IsReservedWord(first, last)) {
        if (report) ReportErrorAtToken(InternationalMessage(MessageKeywordAsName));
        return false;
    }
    return true;
}
