/*
 * Appends compile errors and notes to one message list and ends the parse by exception. The
 * storing calls return, so a caller with several messages stores them in reading order and then
 * calls ThrowParseError itself. The reporting calls store a single error and throw, so nothing
 * after them runs.
 */
#include "parser/Diagnostics.h"

#include <utility>

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "parser/KeywordTable.h"

namespace {
// Begin and end coincide, so the message marks a point and covers no text.
KScriptLexeme LexemeAt(const KSourcePosition &position) { return {position, position}; }
}  // namespace

// Text and lexeme come by value: either may live in the store, whose block can move as it grows.
void KCode::Store(int kind, UString text, KScriptLexeme lexeme) {
    // The current count is the index past the last message, so earlier messages keep their places.
    KStoredMessage *message = messages->Allocate(messages->Count());
    message->Kind = kind;
    message->Text = std::move(text);
    message->Lexeme = lexeme;
}

void KCode::ThrowParseError() { throw KScriptParseError(); }

void KCode::StoreErrorAtPosition(const UString &text, const KSourcePosition &position) {
    Store(KStoredMessage::Error, text, LexemeAt(position));
}

void KCode::StoreError(const UString &text, const KScriptLexeme &lexeme) { Store(KStoredMessage::Error, text, lexeme); }

void KCode::StoreInfo(const UString &text, const KScriptLexeme &lexeme) { Store(KStoredMessage::Info, text, lexeme); }

// Marks where reading stands now, which suits something absent; for a token already read,
// ReportErrorAtToken marks its whole range instead.
void KCode::ReportError(const UString &text) { ReportErrorAtPosition(text, Position); }

void KCode::ReportErrorAtPosition(const UString &text, const KSourcePosition &position) {
    Store(KStoredMessage::Error, text, LexemeAt(position));
    ThrowParseError();
}

void KCode::ReportErrorAt(const UString &text, const KScriptLexeme &lexeme) {
    Store(KStoredMessage::Error, text, lexeme);
    ThrowParseError();
}

void KCode::ReportErrorAtToken(const UString &text) { ReportErrorAt(text, LastToken); }

void KCode::ReportExpected(const char16_t *text) { ReportError(InternationalMessage(MessageExpected, UString(text))); }

void KCode::ReportExpectedKeyword(int row) { ReportError(InternationalMessage(MessageExpected, KeywordText(row))); }

void KCode::ReportExpectedSet(const KLexemeSet &set) {
    ReportError(InternationalMessage(MessageExpected, LexemeSetText(set)));
}

void KCode::ReportExpectedSets(const KLexemeSet &first, const KLexemeSet &second) {
    ReportError(InternationalMessage(MessageExpected, LexemeSetsText(first, second)));
}
