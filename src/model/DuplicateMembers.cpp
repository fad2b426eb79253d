/*
 * Turns a name lookup in the scope into either a silent return or two stored diagnostics and a
 * thrown parse error. The check only decides; the report does the storing and throwing, and can
 * also be called directly with a finished lookup.
 */
#include "model/DuplicateMembers.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "model/MemberLookup.h"

namespace {
// The word that names a kind in the message language of the moment.
UString KindWord(int kind) { return KeywordText(KindKeywordRow(kind)); }
}  // namespace

void CheckDuplicateMember(KScriptContext &scope, int kind, const KScriptLexeme &name, KDiagnostics &diagnostics) {
    KScriptLookup lookup;
    scope.FindName(name, lookup);
    if (lookup.Kind == KindNone) return;
    // Both kinds must be routines: a method named like an existing field is still reported.
    if (IsRoutineKind(kind) && IsRoutineKind(lookup.Kind)) return;
    ReportDuplicateMember(scope, kind, lookup, name, diagnostics);
}

void ReportDuplicateMember(KScriptContext &scope, int kind, const KScriptLookup &lookup, const KScriptLexeme &name,
                           KDiagnostics &diagnostics) {
    (void)scope;
    const UString nameText = LexemeText(name);
    const UString foundWord = KindWord(lookup.Kind);
    diagnostics.StoreError(InternationalMessage(MessageCannotDeclare, KindWord(kind), nameText, foundWord), name);
    diagnostics.StoreInfo(InternationalMessage(MessagePreviousDeclaration, foundWord, nameText),
                          MemberLookupLexeme(lookup));
    // Thrown last, so that both messages are already stored when the parse is abandoned.
    KDiagnostics::ThrowParseError();
}
