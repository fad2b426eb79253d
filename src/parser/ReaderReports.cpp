// The reader's own reports: errors at its position or its last token, stored in its store of diagnostics.
#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "parser/Code.h"

void KCode::ReportError(const UString &text) { diagnostics->ReportErrorAtPosition(text, Position); }

void KCode::ReportErrorAtToken(const UString &text) { diagnostics->ReportErrorAt(text, LastToken); }

void KCode::ReportExpected(const char16_t *text) { ReportError(InternationalMessage(MessageExpected, UString(text))); }

void KCode::ReportExpectedKeyword(int row) { ReportError(InternationalMessage(MessageExpected, KeywordText(row))); }

void KCode::ReportExpectedSet(const KLexemeSet &set) {
    ReportError(InternationalMessage(MessageExpected, LexemeSetText(set)));
}

void KCode::ReportExpectedSets(const KLexemeSet &first, const KLexemeSet &second) {
    ReportError(InternationalMessage(MessageExpected, LexemeSetsText(first, second)));
}
