// The rows of a class: one per parent record, each followed by its virtual routine entries.
#include "core/Kexceptions.h"
#include "engine/ScriptEngine.h"
#include "model/ClassQueries.h"
#include "model/Routine.h"
#include "output/RttiBytes.h"
#include "output/RttiWriter.h"
#include "semantics/ClassLayout.h"
#include "vm/ImageFormat.h"

using namespace KRttiBytes;
using KRtti = KScriptClass::KRtti;

namespace {

bool IsValueType(const KScriptClass &type) { return (type.Flags & KScriptClass::FlagValueType) != 0; }

// The entries of a row's table: each slot's routine (the overriding one when there is one) with
// its this delta, and the code link to it.
void WriteVirtualEntries(KScriptEngine *engine, KMemStorage &rtti, const KRtti &row) {
    const int count = row.VirtualRoutines.Count();
    const uint32_t first = Append(rtti, kVirtualEntrySize * uint32_t(count));
    for (int k = 0; k < count; ++k) {
        const KRtti::KVirtualRoutineEnvelop &slot = row.VirtualRoutines[k];
        const bool overridden = slot.OverridingRoutine != nullptr;
        const uint32_t entry = first + kVirtualEntrySize * uint32_t(k);
        Put32(rtti, entry + kVirtualThisDelta, overridden ? slot.OverridePartOffset : slot.PartOffset);
        AddBytecodeDelta(engine->RttiPostLink, rtti, entry + kVirtualCodeLink, entry,
                         overridden ? slot.OverridingRoutine : slot.Routine);
    }
}

// Row i of `type`; the first row describes the class, every later one its parent part.
void WriteRow(KScriptEngine *engine, KMemStorage &rtti, KScriptClass *type, int i) {
    KRtti &row = type->Rttis[i];
    const uint32_t at = Append(rtti, kRttiRowSize);
    row.RttiRowPosition = int32_t(at);
    const uint32_t k = at + kRttiClassPointerInRow;
    KRttiPostLink &links = engine->RttiPostLink;
    Put32(rtti, k + kRttiRefCount, 1);
    Put32(rtti, k + kRttiHeaderWord, int32_t(kRttiHeaderWordValue));
    Put32(rtti, k + kRttiType, int32_t(kRttiTypeValue));
    LinkRttiRow(links, rtti, k + kRttiClassLink, row, engine->ClassMetatype);
    Put32(rtti, k + kRttiDeltaToWholeHeader, row.PartOffsetPlus4);

    KScriptClass *parent = row.Parent != nullptr ? ParentClassOf(row) : nullptr;
    const KScriptClass &rowClass = i == 0 ? *type : *parent;
    Put32(rtti, k + kRttiMemorySize, rowClass.ValueSize);
    Put32(rtti, k + kRttiStackSize, IsValueType(rowClass) ? rowClass.ValueSize : int32_t(kReferenceSize));
    Put8(rtti, k + kRttiIsStruct, IsValueType(*type) ? 1 : 0);
    Put8(rtti, k + kRttiIsNeedReferenceManagement, !IsValueType(*type) || RequiresReferenceManagement(*type) ? 1 : 0);
    if (parent != nullptr) LinkRttiRow(links, rtti, k + kRttiAncestorDelta, row, parent);
    Put32(rtti, k + kRttiRealDelta, WrittenRowPosition(type->Rttis[0]) - row.RttiRowPosition);
    if (i > 0) LinkRttiRow(links, rtti, k + kRttiClassInfoDelta, row, parent);
    Put8(rtti, k + kRttiIsAggregated, row.Direct);
    Put8(rtti, k + kRttiIsLast, i == type->Rttis.Count() - 1 ? 1 : 0);
    Put32(rtti, k + kRttiVirtualCount, row.VirtualRoutines.Count());
    WriteVirtualEntries(engine, rtti, row);
}

}  // namespace

void WriteClassRttiChain(KScriptEngine *engine, KScriptClass *type) {
    if (engine->Assembly.Rtti == nullptr) throw EKUnexpectedExecutionPoint();
    KMemStorage &rtti = *engine->Assembly.Rtti;
    ReserveAhead(rtti);
    // Pass 1 gives every class at least one record; the list's index error says otherwise.
    const int count = type->Rttis.Count();
    if (count == 0) (void)type->Rttis[0];
    for (int i = 0; i < count; ++i) WriteRow(engine, rtti, type, i);
    // The information record follows at once: the first row's distance to it.
    const uint32_t firstClassPointer = uint32_t(type->Rttis[0].RttiRowPosition) + kRttiClassPointerInRow;
    Put32(rtti, firstClassPointer + kRttiClassInfoDelta, int32_t(rtti.Size() - firstClassPointer));
    WriteClassRtti(engine, type);
}
