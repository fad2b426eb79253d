/*
 * Appends compile messages to one list and ends a failed compile by exception. The storing calls
 * funnel into Store, and the reporting calls store first and throw second, so the reason is
 * already in the list when the exception unwinds.
 */
#include "base/Diagnostics.h"

#include <utility>

#include "core/Kexceptions.h"

namespace {
// A single position becomes an empty range, both ends equal.
KScriptLexeme LexemeAt(const KSourcePosition &position) { return {position, position}; }
}  // namespace

// Text and lexeme come by value: either may live in the store, whose block can move as it grows.
void KDiagnostics::Store(int kind, UString text, KScriptLexeme lexeme) {
    // The current count as index puts the message last, which keeps storage order.
    KStoredMessage *message = messages.Allocate(messages.Count());
    message->Kind = kind;
    message->Text = std::move(text);
    message->Lexeme = lexeme;
}

void KDiagnostics::ThrowParseError() { throw KScriptParseError(); }

void KDiagnostics::StoreErrorAtPosition(const UString &text, const KSourcePosition &position) {
    Store(KStoredMessage::Error, text, LexemeAt(position));
}

void KDiagnostics::StoreError(const UString &text, const KScriptLexeme &lexeme) {
    Store(KStoredMessage::Error, text, lexeme);
}

void KDiagnostics::StoreInfo(const UString &text, const KScriptLexeme &lexeme) {
    Store(KStoredMessage::Info, text, lexeme);
}

void KDiagnostics::ReportErrorAtPosition(const UString &text, const KSourcePosition &position) {
    StoreErrorAtPosition(text, position);
    ThrowParseError();
}

void KDiagnostics::ReportErrorAt(const UString &text, const KScriptLexeme &lexeme) {
    StoreError(text, lexeme);
    ThrowParseError();
}

// Recounts on each call, so the result stays right after Truncate.
int KDiagnostics::ErrorCount() const noexcept {
    int errors = 0;
    for (const KStoredMessage &message : messages)
        if (message.Kind == KStoredMessage::Error) ++errors;
    return errors;
}
