/*
 * Builds an enum's item list and finds items in it by name. A lookup first turns the name into a
 * position, through a name index or a front-to-back walk, then points the caller's lookup record
 * at the item stored there.
 */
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
    // The reference points into the list's storage, which relocates its items, so do not hold it
    // across another append.
    return *Items.Add(KEnumPair(nameRange, this, value));
}

namespace {
// An enum's items as its name index reads them.
struct KItemNames : KFollowedList<KScriptEnum::KPairs> {
    template <class Visit> bool NamesOf(int position, Visit visit) const {
        visit(NameText(list.Items()[position].Name));
        return true;
    }
};
}  // namespace

int KScriptEnum::FindItem(const KScriptLexeme &name) {
    // Walking up from 0 lets the first of equal names win, as the index search from 0 does: with
    // A, B, A, looking up A gives 0.
    const auto walk = [&] {
        for (int position = 0; position < Items.Count(); ++position)
            if (MemberNameMatches(Items[position].Name, name)) return position;
        return -1;
    };
    return FromIndexOrWalk(
        Items.Count(), [&] { return itemIndex.FirstAtOrAfter(KItemNames{{Items}}, NameText(name), 0); }, walk);
}

bool KScriptEnum::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    const int position = FindItem(name);
    if (position < 0) {
        // A miss sets only the kind; Found and Index keep their earlier values.
        lookup.Kind = KindNone;
        return false;
    }
    lookup.Kind = KindEnumItem;
    lookup.Found = static_cast<KScriptNamed *>(&Items[position]);
    lookup.Index = 0;
    return true;
}
