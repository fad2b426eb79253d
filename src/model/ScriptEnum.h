// Enums: value types of 4 bytes (object kind KindEnum) whose parent is the root object class, holding
// named items (object kind KindEnumItem) with 32-bit values, in declaration order.
#pragma once

#include "model/NameIndex.h"
#include "model/ScriptClass.h"

class KScriptEnum : public KScriptClass {
public:
    // An item, stored in place in the enum's item list; its enclosing scope is the enum.
    class KEnumPair : public KScriptNamed {
    public:
        KEnumPair(const KScriptLexeme &nameRange, KScriptEnum *owner, int value);
        KEnumPair(KEnumPair &&) = default;  // the item list relocates its items

        // An item is not a scope.
        bool FindName(const KScriptLexeme &name, KScriptLookup &lookup) override;

        int Value;
    };
    class KPairs : public KListObjects<KEnumPair, int, KListVersion> {};  // followed by the item index

    // The enum named by `nameRange` in `scope`, derived from `objectClass`, without items. Not added
    // to its scope.
    KScriptEnum(const KScriptLexeme &nameRange, KScriptNamed *scope, KScriptClass *objectClass);

    // Appends an item named by `nameRange` and returns it.
    KEnumPair &AddItem(const KScriptLexeme &nameRange, int value);

    // The first item named like `name`: KindEnumItem, index 0, found the item; else KindNone.
    bool FindName(const KScriptLexeme &name, KScriptLookup &lookup) override;
    // The position of that item, or -1.
    int FindItem(const KScriptLexeme &name);

    // Only appended (AddItem); the name index would see any other change by itself (NameIndex.h).
    KPairs Items;

private:
    KNameIndex itemIndex;  // follows Items once they are many
};
