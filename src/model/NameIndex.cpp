#include "model/NameIndex.h"

#include <algorithm>

#include "model/ScriptNamed.h"

void KNamespaceNameIndex::Restart() {
    positions.clear();
    emptySlots.clear();
    indexedCount = 0;
    lastIndexed = nullptr;
}

// Adds the member's position under each of its names, keeping every name's positions ascending.
void KNamespaceNameIndex::IndexMember(const KScriptNamed &member, int position) {
    for (const UString &name : member.LocaleNames) {
        std::vector<int> &list = positions[std::u16string(name.c_str(), size_t(name.Length()))];
        const auto at = std::lower_bound(list.begin(), list.end(), position);
        if (at == list.end() || *at != position) list.insert(at, position);
    }
}

void KNamespaceNameIndex::Follow(const KMembers &members) {
    const int count = members.Count();
    if (count < indexedCount || (lastIndexed != nullptr && members.Items()[indexedCount - 1] != lastIndexed) ||
        namesSeen != KLocaleNames::FurtherNamesAdded)
        Restart();
    namesSeen = KLocaleNames::FurtherNamesAdded;
    for (size_t k = 0; k < emptySlots.size();) {
        const KScriptNamed *member = members.Items()[emptySlots[k]];
        if (member == nullptr) {
            ++k;
            continue;
        }
        IndexMember(*member, emptySlots[k]);
        emptySlots.erase(emptySlots.begin() + std::ptrdiff_t(k));
    }
    for (; indexedCount < count; ++indexedCount) {
        const KScriptNamed *member = members.Items()[indexedCount];
        if (member == nullptr)
            emptySlots.push_back(indexedCount);
        else
            IndexMember(*member, indexedCount);
    }
    lastIndexed = count > 0 ? members.Items()[count - 1] : nullptr;
}

int KNamespaceNameIndex::FindFirst(const KMembers &members, const KScriptLexeme &name) {
    Follow(members);
    const auto hit = positions.find(NameText(name));
    if (hit == positions.end()) return -1;
    for (int position : hit->second) {
        const KScriptNamed *member = members.Items()[position];
        if (member != nullptr && MatchLocaleNames(name, member->LocaleNames)) return position;
    }
    return -1;
}
