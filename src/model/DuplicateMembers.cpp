#include "model/DuplicateMembers.h"

#include "core/Localization.h"
#include "model/MemberLookup.h"
#include "parser/Code.h"
#include "parser/KeywordTable.h"

namespace {
// The word that names a kind in the message language of the moment.
UString KindWord(int kind) { return GetKeywordText(KindKeywordRow(kind), MessageLanguage); }
}  // namespace

void CheckDuplicateMember(KScriptContext &scope, int kind, KCode &code) {
    KScriptLookup lookup;
    scope.FindName(code.LastToken, lookup);
    if (lookup.Kind == KindNone) return;
    if (IsRoutineKind(kind) && IsRoutineKind(lookup.Kind)) return;
    ReportDuplicateMember(scope, kind, lookup, code);
}

void ReportDuplicateMember(KScriptContext &scope, int kind, const KScriptLookup &lookup, KCode &code) {
    (void)scope;
    const UString name = LexemeText(code.LastToken);
    const UString foundWord = KindWord(lookup.Kind);
    code.StoreError(InternationalMessage(MessageCannotDeclare, KindWord(kind), name, foundWord), code.LastToken);
    code.StoreInfo(InternationalMessage(MessagePreviousDeclaration, foundWord, name), MemberLookupLexeme(lookup));
    KCode::ThrowParseError();
}
