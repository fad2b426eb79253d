#include "model/ScriptEnum.h"

#include "model/MemberLookup.h"

KScriptEnum::KEnumPair::KEnumPair(const KScriptLexeme &nameRange, KScriptEnum *owner, int value)
    : KScriptNamed(KindEnumItem, nameRange, owner, LexemeText(nameRange)), Value(value) {}

bool KScriptEnum::KEnumPair::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    (void)name;
    (void)lookup;
    throw EKUnexpectedExecutionPoint();
}

KScriptEnum::KScriptEnum(const KScriptLexeme &nameRange, KScriptNamed *scope, KScriptClass *objectClass)
    : KScriptClass(KindEnum, nameRange, scope, objectClass, 4, true) {}

KScriptEnum::KEnumPair &KScriptEnum::AddItem(const KScriptLexeme &nameRange, int value) {
    return *Items.Add(KEnumPair(nameRange, this, value));
}

bool KScriptEnum::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    for (KEnumPair &item : Items) {
        if (!MemberNameMatches(item.Name, name)) continue;
        lookup.Kind = KindEnumItem;
        lookup.Found = static_cast<KScriptNamed *>(&item);
        lookup.Index = 0;
        return true;
    }
    lookup.Kind = KindNone;
    return false;
}
