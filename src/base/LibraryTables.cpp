/*
 * Records declared libraries and methods with their future record offsets; both Add methods derive
 * a record size from the name length and hand it to Append.
 */
#include "base/LibraryTables.h"

#include <algorithm>
#include <cstdint>

#include "core/Kexceptions.h"
#include "vm/ImageFormat.h"

uint64_t NameLength(const KScriptLexeme &name) { return static_cast<uint64_t>(name.End.Pointer - name.Begin.Pointer); }

template <class Item> void KNativeTableList<Item>::Append(const Item &item, uint64_t recordSize) {
    // Summed in 64 bits and checked before anything changes; recordSize is also tested alone,
    // since a huge one could wrap the sum. Records of 30 and 28 bytes get offsets 0 and 30, total
    // 58.
    const uint64_t total = uint64_t(uint32_t(TotalSize)) + recordSize;
    if (recordSize > INT32_MAX || total > INT32_MAX) ThrowOutOfMemory();
    Base::Add(item)->RecordOffset = TotalSize;
    TotalSize = static_cast<int32_t>(total);
}

template class KNativeTableList<KLibraryItem>;
template class KNativeTableList<KLibraryMethodItem>;

void KLibraries::Add(const KLibraryItem &item) { Append(item, LibraryRecordSize(NameLength(item.Name))); }

int KLibraries::IndexOf(const KScriptLexeme &name) const {
    const uint64_t length = NameLength(name);
    for (int i = 0; i < Count(); ++i) {
        const KScriptLexeme &candidate = (*this)[i].Name;
        // Lengths must match first, because std::equal reads as many candidate units as the name
        // has.
        if (NameLength(candidate) == length &&
            std::equal(name.Begin.Pointer, name.End.Pointer, candidate.Begin.Pointer))
            return i;
    }
    return -1;
}

void KLibrariesMethods::Add(const KLibraryMethodItem &item) { Append(item, MethodRecordSize(NameLength(item.Name))); }
