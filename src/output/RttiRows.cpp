// The rows of a class: one per parent record, each followed by its virtual routine entries.
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "model/ClassQueries.h"
#include "model/Routine.h"
#include "output/OutputState.h"
#include "output/RttiBytes.h"
#include "output/RttiWriter.h"
#include "semantics/ClassLayout.h"
#include "vm/ImageFormat.h"
#include "vm/VmMemory.h"

using namespace KRttiBytes;
using KRtti = KScriptClass::KRtti;

namespace {

bool IsValueType(const KScriptClass &type) { return (type.Flags & KScriptClass::FlagValueType) != 0; }

// What every row of one class shares.
struct KRowsOfClass {
    KScriptClass *Type;
    int32_t FirstRow;  // the class's first row, once written
    uint8_t IsStruct;
    uint8_t NeedsReferenceManagement;
};

// The entries of a row's table, at `place` (RTTI offset `first`): each slot's routine (the
// overriding one when there is one) with its this delta, and the code link to it.
void WriteVirtualEntries(KRttiPostLink &links, uint8_t *place, uint32_t first, const KRtti &row) {
    const int count = row.VirtualRoutines.Count();
    const KRtti::KVirtualRoutineEnvelop *slots = row.VirtualRoutines.Items();
    for (int k = 0; k < count; ++k, place += kVirtualEntrySize) {
        const KRtti::KVirtualRoutineEnvelop &slot = slots[k];
        const bool overridden = slot.OverridingRoutine != nullptr;
        const uint32_t entry = first + kVirtualEntrySize * uint32_t(k);
        WriteI32(place + kVirtualThisDelta, overridden ? slot.OverridePartOffset : slot.PartOffset);
        WriteI32(place + kVirtualCodeLink, BytecodeLinkWord(links, entry + kVirtualCodeLink, entry,
                                                            overridden ? slot.OverridingRoutine : slot.Routine));
    }
}

// Row i of the class, with its table, appended at once and filled in place; the first row
// describes the class, every later one its parent part.
void WriteRow(KScriptEngine *engine, KMemStorage &rtti, KRowsOfClass &rows, int i) {
    KScriptClass *type = rows.Type;
    KRtti &row = type->Rttis[i];
    const int count = row.VirtualRoutines.Count();
    const uint32_t at = Append(rtti, kRttiRowSize + kVirtualEntrySize * uint32_t(count));
    row.RttiRowPosition = int32_t(at);
    if (i == 0) rows.FirstRow = row.RttiRowPosition;
    const uint32_t k = at + kRttiClassPointerInRow;
    uint8_t *place = rtti.Block() + k;
    KRttiPostLink &links = engine->Output->RttiPostLink;
    WriteI32(place + kRttiRefCount, 1);
    WriteI32(place + kRttiHeaderWord, int32_t(kRttiHeaderWordValue));
    WriteI32(place + kRttiType, int32_t(kRttiTypeValue));
    WriteI32(place + kRttiClassLink, RttiRowLinkWord(links, k + kRttiClassLink, row, engine->ClassMetatype));
    WriteI32(place + kRttiDeltaToWholeHeader, row.PartOffsetPlus4);

    KScriptClass *parent = row.Parent != nullptr ? ParentClassOf(row) : nullptr;
    const KScriptClass &rowClass = i == 0 ? *type : *parent;
    WriteI32(place + kRttiMemorySize, rowClass.ValueSize);
    WriteI32(place + kRttiStackSize, IsValueType(rowClass) ? rowClass.ValueSize : int32_t(kReferenceSize));
    place[kRttiIsStruct] = rows.IsStruct;
    place[kRttiIsNeedReferenceManagement] = rows.NeedsReferenceManagement;
    if (parent != nullptr) WriteI32(place + kRttiAncestorDelta, RttiRowLinkWord(links, k + kRttiAncestorDelta, row, parent));
    WriteI32(place + kRttiRealDelta, rows.FirstRow - row.RttiRowPosition);
    if (i > 0) WriteI32(place + kRttiClassInfoDelta, RttiRowLinkWord(links, k + kRttiClassInfoDelta, row, parent));
    place[kRttiIsAggregated] = uint8_t(row.Direct);
    place[kRttiIsLast] = i == type->Rttis.Count() - 1 ? 1 : 0;
    WriteI32(place + kRttiVirtualCount, count);
    WriteVirtualEntries(links, place - kRttiClassPointerInRow + kRttiRowSize, at + kRttiRowSize, row);
}

}  // namespace

void WriteClassRttiChain(KScriptEngine *engine, KScriptClass *type) {
    if (engine->Output->RttiPart == nullptr) throw EKUnexpectedExecutionPoint();
    KMemStorage &rtti = *engine->Output->RttiPart;
    ReserveAhead(rtti);
    // Pass 1 gives every class at least one record; the list's index error says otherwise.
    const int count = type->Rttis.Count();
    if (count == 0) (void)type->Rttis[0];
    KRowsOfClass rows{type, -1, uint8_t(IsValueType(*type) ? 1 : 0),
                      uint8_t(!IsValueType(*type) || RequiresReferenceManagement(*type) ? 1 : 0)};
    for (int i = 0; i < count; ++i) WriteRow(engine, rtti, rows, i);
    // The information record follows at once: the first row's distance to it.
    const uint32_t firstClassPointer = uint32_t(type->Rttis[0].RttiRowPosition) + kRttiClassPointerInRow;
    Put32(rtti, firstClassPointer + kRttiClassInfoDelta, int32_t(rtti.Size() - firstClassPointer));
    WriteClassRtti(engine, rtti, type);
}
