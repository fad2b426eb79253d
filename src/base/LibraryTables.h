// The native libraries and methods a program declares, kept by the compile engine in declaration
// order together with the running byte size of the table each becomes in the image's objects
// part. The objects area is sized from the two totals long before any record is written, so each
// item's RecordOffset and each TotalSize follow the record sizes of vm/ImageFormat.h exactly: the
// records of a table lie back to back, item i at the sum of the sizes of items 0 .. i-1.
//
// Names are ranges into the decoded source texts (the text between the quotes, unprocessed), which
// must outlive the link step that copies them into the image.
#pragma once

#include <cstdint>

#include "base/SourcePosition.h"
#include "core/Klist.h"

struct KLibraryItem {
    KScriptLexeme Name;
    int32_t RecordOffset = 0;  // from the first byte of the library table
};

struct KLibraryMethodItem {
    int32_t LibraryIndex = 0;  // into the engine's library list
    KScriptLexeme Name;
    int32_t RecordOffset = 0;  // from the first byte of the method table
};

// A list of declared items and the byte size of their table. Items are only appended, through Add,
// which keeps the offsets and the total; a total beyond 32 bits throws the out-of-memory exception
// and leaves the list as it was.
template <class Item> class KNativeTableList : private KList<Item, int> {
    using Base = KList<Item, int>;

public:
    int32_t TotalSize = 0;

    using Base::begin;
    using Base::Count;
    using Base::end;
    using Base::operator[];

protected:
    // Appends a copy of `item` whose record takes `recordSize` bytes.
    void Append(const Item &item, uint64_t recordSize);
};

class KLibraries : public KNativeTableList<KLibraryItem> {
public:
    // Appends a copy of the item (its Name set); its record takes 22 + 2n bytes.
    void Add(const KLibraryItem &item);
    // The index of the first library whose name has the same UTF-16 units (case counts), or -1.
    int IndexOf(const KScriptLexeme &name) const;
};

class KLibrariesMethods : public KNativeTableList<KLibraryMethodItem> {
public:
    // Appends a copy of the item (its LibraryIndex and Name set); its record takes 26 + 2n bytes.
    void Add(const KLibraryMethodItem &item);
};

// The number of UTF-16 units of a name range.
uint64_t NameLength(const KScriptLexeme &name);
