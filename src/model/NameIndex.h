// The name index of a namespace: for each name, the positions of the members that bear it, in order,
// so that a lookup reads the candidates of one name instead of every member's names.
//
// The member list is public and filled in several ways (AddChild, a null slot filled later, a second
// locale name given to an entity after it was added), so the index follows it lazily: each lookup
// first indexes the members added since the last one and the slots that were empty then, and
// starts afresh when the list shrank, its last indexed entry changed, or any entity gained a further
// locale name since (KLocaleNames counts those). A candidate is always checked against its member's
// names, so the answer is exactly the scan's: the first member, in list order, that bears the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Klist.h"
#include "model/NameText.h"

class KScriptNamed;

class KNamespaceNameIndex {
public:
    using KMembers = KListOwner<KScriptNamed *, int>;

    // The position of the first non-null member whose locale names include the lexeme's text, or -1.
    int FindFirst(const KMembers &members, const KScriptLexeme &name);

private:
    struct KHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const noexcept { return NameTextHash(text); }
    };
    using KPositions = std::unordered_map<std::u16string, std::vector<int>, KHash, std::equal_to<>>;

    void Follow(const KMembers &members);
    void Restart();
    void IndexMember(const KScriptNamed &member, int position);

    KPositions positions;
    std::vector<int> emptySlots;  // positions that held null when they were indexed, ascending
    int indexedCount = 0;
    const KScriptNamed *lastIndexed = nullptr;
    uint64_t namesSeen = 0;  // KLocaleNames::FurtherNamesAdded when the index was last followed
};
