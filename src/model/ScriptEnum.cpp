#include "model/ScriptEnum.h"

#include "model/MemberLookup.h"
#include "model/NameText.h"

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

int KScriptEnum::FindItem(const KScriptLexeme &name) {
    const int count = Items.Count();
    const auto bearsName = [&](int position) { return MemberNameMatches(Items[position].Name, name); };
    if (count < KFirstPositionIndex::IndexedFrom) {
        for (int position = 0; position < count; ++position)
            if (bearsName(position)) return position;
        return -1;
    }
    itemIndex.Follow(
        count,
        [&](int position) { return NameTextHash(NameText(Items[position].Name)); },
        [&](int filed, int position) { return SameText(Items[filed].Name, Items[position].Name); });
    return itemIndex.Find(NameTextHash(NameText(name)), bearsName);
}

bool KScriptEnum::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    const int position = FindItem(name);
    if (position < 0) {
        lookup.Kind = KindNone;
        return false;
    }
    lookup.Kind = KindEnumItem;
    lookup.Found = static_cast<KScriptNamed *>(&Items[position]);
    lookup.Index = 0;
    return true;
}
