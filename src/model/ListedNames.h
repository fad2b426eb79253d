// The name indexes of a class's member lists while lookups walk the lists themselves (list mode:
// before the class's member index exists), one per list that the walk searches by name. The class
// makes the record at the first lookup that reads a long list and drops it when the member index is
// built; a change to one of its lists other than an append drops it too (KScriptClass::MemberListsChanged),
// which is how the class keeps the rule of NameIndex.h.
#pragma once

#include "model/NameIndex.h"

struct KListedNames {
    KNameIndex Classes;
    KNameIndex Events;
    KNameIndex Enums;
    KNameIndex Fields;
    KNameIndex StaticFields;
    KNameIndex Properties;
    KNameIndex Routines;
    KNameIndex VirtualRoutines;  // of the own virtual table
    KNameIndex StaticRoutines;
};
