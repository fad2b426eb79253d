/*
 * Reports an error when additions would take a class's member list past the limit its lists share.
 */
#include "model/MemberListLimit.h"

#include "base/Diagnostics.h"
#include "core/Localization.h"

// Were a list's own maximum smaller, the check below would pass counts it cannot hold.
static_assert(KScriptClass::KEvents::MaxCount == MaxMemberListEntries &&
              KScriptClass::KEnums::MaxCount == MaxMemberListEntries &&
              KScriptClass::KRttis::MaxCount == MaxMemberListEntries &&
              KScriptClass::KRtti::KVirtualRoutines::MaxCount == MaxMemberListEntries);

void ReportMemberListFull(const KScriptClass &type, const KScriptLexeme &place, KDiagnostics &diagnostics) {
    // A place with a negative source falls back to the class's range.
    const KScriptLexeme &at = place.Begin.Source >= 0 ? place : type.Range();
    diagnostics.ReportErrorAt(InternationalMessage(MessageTooManyClassMembers, type.GetText()), at);
}

void CheckMemberListRoom(const KScriptClass &type, long long count, long long added, const KScriptLexeme &place,
                         KDiagnostics &diagnostics) {
    // Reaching the limit exactly is allowed: a full list plus 0 passes, plus 1 reports.
    if (count + added > MaxMemberListEntries) ReportMemberListFull(type, place, diagnostics);
}
