// Type names read into parsed-type items, and the nesting guard of the recursive parsers.
#include "base/Diagnostics.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "parser/Code.h"
#include "parser/Lexemes.h"
#include "parser/OperatorTable.h"

using namespace lexemes;

namespace {

void AppendName(KScriptParsedType &parsed, const KScriptLexeme &token) {
    parsed.Append<KScriptParsedType::KSeqItemName>(token).Name = token;
}
}  // namespace

// The limit is tested before the count goes up, so a refused level is not counted and this call
// never raises NestingDepth above MaxNestingDepth.
void KCode::EnterNesting() {
    if (NestingDepth >= MaxNestingDepth) ReportErrorAtToken(InternationalMessage(MessageNestingTooDeep));
    ++NestingDepth;
}

// Counts the run of stars at the position, 0 when there is none. The run has the same limit as
// nesting, and the error points at the first star beyond it.
int KCode::MatchStars() {
    int count = 0;
    while (MatchLiteral(Star, false)) {
        if (++count > MaxNestingDepth) {
            KSourcePosition star = Position;  // the star just consumed: one unit, on this line
            --star.Pointer;
            --star.Column;
            diagnostics->ReportErrorAtPosition(InternationalMessage(MessageNestingTooDeep), star);
        }
    }
    return count;
}

// For `A<B>.C**` the items are A, begin, B, end, OpMember, C and one asterisk item with Count 2.
// Stars end the name, so a "." or "<" behind them stays unread. On false, the items appended so
// far remain in `parsed`.
bool KCode::ParseTypeName(KScriptParsedType &parsed, bool reportName, bool reportArgs) {
    if (!ReadIdentifier(reportName, false)) return false;
    AppendName(parsed, LastToken);
    for (;;) {
        if (MatchLiteral(Less, true) && !ParseTemplateArguments(parsed, reportArgs)) return false;
        if (MatchLiteral(Dot, true)) {
            parsed.AppendOperation(OpMember, LastToken);
            // Once the dot is consumed a name must follow, so this is reported even when both
            // report flags are off.
            if (!ReadIdentifier(false, false)) ReportError(InternationalMessage(MessageNameContinuationExpected));
            AppendName(parsed, LastToken);
            continue;
        }
        if (const int count = MatchStars(); count > 0)
            parsed.Append<KScriptParsedType::KSeqItemAsterisk>(EmptyLexeme).Count = count;
        return true;
    }
}

// Expects "<" just consumed, as LastToken. Argument lists recurse through ParseTypeName, each
// holding one nesting level.
bool KCode::ParseTemplateArguments(KScriptParsedType &parsed, bool report) {
    KNestingLevel level(*this);
    parsed.Append<KScriptParsedType::KSeqItemTemplateParamsBegin>(LastToken);
    for (;;) {
        // Inner names and lists fail silently, leaving the report to the outermost list. An empty
        // list fails here too.
        if (!ParseTypeName(parsed, false, false)) {
            if (report) ReportError(InternationalMessage(MessageTemplateArgumentExpected));
            return false;
        }
        if (MatchLiteral(Comma, true)) {
            parsed.Append<KScriptParsedType::KSeqItemTemplateParamsDelimiter>(LastToken);
            continue;
        }
        if (MatchLiteral(Greater, true)) {
            parsed.Append<KScriptParsedType::KSeqItemTemplateParamsEnd>(EmptyLexeme);
            return true;
        }
        if (report) ReportExpectedSet(SetCommaGreater);
        return false;
    }
}
