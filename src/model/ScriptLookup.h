// KScriptLookup: the record every name lookup fills, and at the same time the cursor of a resumable
// member lookup. Made by the caller (usually on the stack), owning nothing.
#pragma once

#include "model/ParsedType.h"
#include "model/ScriptClass.h"

struct KScriptLookup {
    // The kind of the hit, or the cursor's current list; -1 for nothing found or an exhausted cursor.
    int Kind = KindNone;
    KScriptClass *Class = nullptr;  // the class whose members the cursor walks
    int Index = 0;                  // the cursor's position (lists counted by unsigned short use its low 16 bits)
    KScriptClass::KIndexedName *Entry = nullptr;                // the member-index entry of a hit in the index
    const KScriptParsedType::KSeqItem *LastNameItem = nullptr;  // the name item the resolver processed last
    unsigned char ThroughType = 0;                              // 1 when the member was named through its class
    void *Found = nullptr;                                      // the object or record of the hit
};
