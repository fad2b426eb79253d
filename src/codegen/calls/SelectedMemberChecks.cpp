/*
 * Applies the access rule that suits the kind of the selected member, and turns a virtual method
 * into a plain one where the call must be direct.
 */
#include "codegen/calls/SelectedMemberChecks.h"

#include "semantics/AccessRules.h"

namespace {
using C = KScriptClass;
using L = KScriptLookup;
}  // namespace

void CheckSelectedMember(KScriptEngine *engine, int accessMode, KScriptClass *context, KScriptLookup &cursor,
                         const KScriptLexeme &name, const KScriptLexeme &callRange) {
    switch (cursor.Kind) {
    case KindIndexer:
        CheckIndexerAccess(engine, context, cursor, callRange);
        return;
    case KindMethod:
    // The rules call stands first in the condition, so its checks also run for value types.
    case KindVirtualMethod: {
        // A method of a value type is always called directly.
        const bool direct = ApplyRoutineAccessRules(engine, accessMode, context, cursor, name) ||
                            (cursor.Class->Flags & C::FlagValueType) != 0;
        if (direct && cursor.Kind == KindVirtualMethod) cursor.Kind = KindMethod;
        return;
    }
    case KindStaticMethod:
        // The returned directness is ignored, as a static method has no virtual form to change.
        ApplyRoutineAccessRules(engine, accessMode, context, cursor, name);
        return;
    default:
        return;  // operators and event invocations
    }
}
