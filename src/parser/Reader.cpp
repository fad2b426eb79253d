// Positions, blanks and comments, and the matching of punctuation words and literals.
#include "base/Diagnostics.h"
#include "core/Localization.h"
#include "parser/Code.h"
#include "parser/ReaderUnits.h"
#include "parser/Sources.h"

using ReaderUnits::AddColumns;
using ReaderUnits::Advance;
using ReaderUnits::PassLineEnd;
using ReaderUnits::RunsIntoName;
using ReaderUnits::TextLengthAt;

namespace {
// Columns counted for one tab; the pointer itself still moves by a single unit.
constexpr unsigned TabColumns = 8;

bool MayStartBlanks(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'/' || unit == u'*';
}
}  // namespace

KCode::KCode(KDiagnostics &diagnostics) noexcept : diagnostics(&diagnostics) {}

// The index is stored in the position as its source number, so later reports can tell which source
// they concern.
void KCode::SelectSource(const KSources &sources, int index) {
    const KSourceItem &item = sources[index];
    SetText(item.Text(), item.Length(), index);
}

// Keeps pointers into the caller's text without copying it, so the text must outlive the reading.
// Lines and columns count from 1.
void KCode::SetText(const char16_t *text, int length, int source) noexcept {
    TextBegin = text;
    TextEnd = text + length;
    Position = {text, source, 1, 1};
    // A null pointer with source -1 stands for no token read yet.
    LastToken = {{nullptr, -1, 0, 0}, {nullptr, -1, 0, 0}};
    NestingDepth = 0;
}

void KCode::SkipBlanksAndComments(KSourcePosition &position) {
    bool lineComment = false;
    int depth = 0;
    while (position.Pointer < TextEnd) {
        const char16_t unit = *position.Pointer;
        // Reads as 0 at the last unit, so the two-unit tests below stay inside the text.
        const char16_t next = position.Pointer + 1 < TextEnd ? position.Pointer[1] : char16_t(0);
        if (unit == u' ') {
            // A run of blanks (indentation) in one step: each is one column.
            const char16_t *after = position.Pointer + 1;
            while (after < TextEnd && *after == u' ') ++after;
            Advance(position, after - position.Pointer);
            continue;
        }
        if (unit == u'\t') {
            ++position.Pointer;
            AddColumns(position, TabColumns);
            continue;
        }
        // A line end closes a line comment but leaves the block depth as it is.
        if (unit == u'\r' || unit == u'\n') {
            PassLineEnd(position, TextEnd);
            lineComment = false;
            continue;
        }
        if (unit == u'/' && next == u'/' && depth == 0) {
            lineComment = true;
            Advance(position, 2);
            continue;
        }
        if (unit == u'/' && next == u'*' && !lineComment) {
            ++depth;
            Advance(position, 2);
            continue;
        }
        if (unit == u'*' && next == u'/' && !lineComment) {
            if (depth == 0)
                diagnostics->ReportErrorAtPosition(InternationalMessage(MessageCommentNotStarted), position);
            --depth;
            Advance(position, 2);
            continue;
        }
        if (!lineComment && depth == 0) return;
        Advance(position, 1);
    }
    // Only an open block comment is an error here; a line comment may end with the text.
    if (depth > 0)
        diagnostics->ReportErrorAtPosition(
            InternationalMessage(depth == 1 ? MessageCommentNotFinished : MessageNestedCommentNotFinished), position);
}

void KCode::SkipBlanks() {
    if (Position.Pointer < TextEnd && MayStartBlanks(*Position.Pointer)) SkipBlanksAndComments(Position);
}

// Skips no blanks first. The token runs up to the unit found, without it, and the position goes
// past it: a search for ';' in "ab;c" records "ab" and stops at c. If the unit is absent, the
// token reaches the end of the text.
bool KCode::ScanToChar(char16_t unit) {
    LastToken.Begin = Position;
    while (Position.Pointer < TextEnd) {
        const char16_t current = *Position.Pointer;
        if (current == unit) {
            LastToken.End = Position;
            Advance(Position, 1);
            return true;
        }
        if (current == u'\r' || current == u'\n')
            PassLineEnd(Position, TextEnd);
        else
            Advance(Position, 1);
    }
    LastToken.End = Position;
    return false;
}

// Returns the set's own pointer for the first word that matches, so the order of the words
// decides. After a failure the position stays past the blanks, and a recorded token is empty.
const char16_t *KCode::MatchLexemeSet(const KLexemeSet &set, bool whole, bool record, bool report) {
    SkipBlanks();
    if (record) LastToken.Begin = Position;
    const int count = whole ? set.FullCount : set.ShortCount;
    for (int k = 0; k < count; ++k) {
        const char16_t *word = set.Words[k];
        const int length = TextLengthAt(Position.Pointer, TextEnd, word);
        // A word of one unit matches alone; a longer one must not run on into a name.
        if (length < 0 || (length > 1 && RunsIntoName(word, length, Position.Pointer + length, TextEnd))) continue;
        Advance(Position, length);
        if (record) LastToken.End = Position;
        return word;
    }
    if (report) ReportExpectedSet(set);
    if (record) LastToken.End = Position;
    return nullptr;
}

// Both tries are silent, so that a failure is reported once, naming both sets.
const char16_t *KCode::MatchEitherLexemeSet(const KLexemeSet &first, const KLexemeSet &second, bool record, bool report,
                                            bool whole) {
    if (const char16_t *word = MatchLexemeSet(first, whole, record, false)) return word;
    if (const char16_t *word = MatchLexemeSet(second, whole, record, false)) return word;
    if (report) ReportExpectedSets(first, second);
    return nullptr;
}

// Makes no whole-word check, so a literal also matches the start of a longer name. A failure
// leaves the last token untouched, unlike MatchLexemeSet.
bool KCode::MatchLiteral(const char16_t *text, bool record) {
    SkipBlanks();
    const int length = TextLengthAt(Position.Pointer, TextEnd, text);
    if (length < 0) return false;
    if (record) LastToken.Begin = Position;
    Advance(Position, length);
    if (record) LastToken.End = Position;
    return true;
}

// Consumes the blanks but not the literal, and leaves the last token alone.
bool KCode::PeekLiteral(const char16_t *text) {
    SkipBlanks();
    return TextLengthAt(Position.Pointer, TextEnd, text) >= 0;
}
