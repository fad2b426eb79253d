// The name indexes of a class's member lists while lookups walk the lists themselves (list mode:
// before the class's member index exists), one per list that the walk searches by name. The class
// makes the record at the first lookup that reads a long list and drops it when the member index is
// built. Each index follows its list by the list's version (NameIndex.h), so a change to a list
// other than an append (the destructor's slot put in front of the virtual table) needs no word from
// the class.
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
