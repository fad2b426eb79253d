// The store of compile diagnostics. A compile error is never printed where it is found: it is
// stored here with its source range, with any companion notes, and the compile ends by
// KScriptParseError. The driver prints the store in storage order.
//
// Every pass reports into the one store of its compilation (KSources owns it; the engine and the
// reader point to it). The store knows no reader: a message at the reader's position or last token
// is reported by the reader itself (KCode::ReportError, ReportErrorAtToken, ReportExpected...).
#pragma once

#include "base/SourcePosition.h"
#include "core/Klist.h"
#include "core/Kstrings.h"

class KStoredMessage {
public:
    enum : int { Error = 0, Info = 1 };

    int Kind = Error;
    UString Text;  // already formatted in the message language of the moment
    KScriptLexeme Lexeme{{nullptr, -1, 0, 0}, {nullptr, -1, 0, 0}};  // a begin source of -1: no file position
};

class KDiagnostics {
public:
    // --- Storing: each stores a message; the Report... ones then throw KScriptParseError ---
    [[noreturn]] void ReportErrorAt(const UString &text, const KScriptLexeme &lexeme);
    [[noreturn]] void ReportErrorAtPosition(const UString &text, const KSourcePosition &position);
    void StoreError(const UString &text, const KScriptLexeme &lexeme);
    void StoreErrorAtPosition(const UString &text, const KSourcePosition &position);
    void StoreInfo(const UString &text, const KScriptLexeme &lexeme);
    // Appends one message of any kind (Error, Info).
    void Store(int kind, UString text, KScriptLexeme lexeme);
    // Ends the compile after the messages that explain why are stored.
    [[noreturn]] static void ThrowParseError();

    // --- Reading, in the order stored ---
    int Count() const noexcept { return messages.Count(); }
    const KStoredMessage &operator[](int index) const { return messages[index]; }
    const KStoredMessage *begin() const noexcept { return messages.begin(); }
    const KStoredMessage *end() const noexcept { return messages.end(); }
    // How many of the stored messages are errors.
    int ErrorCount() const noexcept;

    // Keeps the first `count` messages and drops the rest; Clear keeps none.
    void Truncate(int count) {
        if (count < messages.Count()) messages.SetCount(count);
    }
    void Clear() { Truncate(0); }

private:
    KListObjects<KStoredMessage, int> messages;
};
