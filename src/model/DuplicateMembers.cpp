#include "model/DuplicateMembers.h"

#include "core/Localization.h"
#include "model/MemberLookup.h"
#include "parser/Code.h"
#include "parser/KeywordTable.h"

namespace {
bool IsRoutineKind(int kind) noexcept {
    return kind == KScriptLookup::KindMethod || kind == KScriptLookup::KindStaticMethod ||
           kind == KScriptLookup::KindVirtualMethod;
}
}  // namespace

void CheckDuplicateMember(KScriptContext &scope, int kind, KCode &code) {
    KScriptLookup lookup;
    scope.FindName(code.LastToken, lookup);
    if (lookup.Kind == KScriptLookup::KindNone) return;
    if (IsRoutineKind(kind) && IsRoutineKind(lookup.Kind)) return;
    ReportDuplicateMember(scope, kind, lookup, code);
}

void ReportDuplicateMember(KScriptContext &scope, int kind, const KScriptLookup &lookup, KCode &code) {
    (void)scope;
    const UString name = LexemeText(code.LastToken);
    const UString foundWord = GetKeywordText(lookup.Kind, MessageLanguage);
    code.StoreError(InternationalMessage(MessageCannotDeclare, GetKeywordText(kind, MessageLanguage), name, foundWord),
                    code.LastToken);
    code.StoreInfo(InternationalMessage(MessagePreviousDeclaration, foundWord, name), MemberLookupLexeme(lookup));
    KCode::ThrowParseError();
}
