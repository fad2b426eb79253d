/*
 * Settles the RTTI words that depend on places not known when they are written. Recording notes a
 * slot and gives its preset; applying later patches the storage through the slot's offset. Row and
 * code links compute the final word from the preset in the slot, so they must be applied exactly
 * once, while class links simply overwrite it. Target rows must be written before row and class
 * links are applied.
 */
#include "output/RttiPostLink.h"

#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "output/RttiBytes.h"
#include "vm/ImageFormat.h"

using namespace KRttiBytes;

void KRttiPostLink::Clear() noexcept {
    RttiDeltas.SetCount(0);
    BytecodeDeltas.Clear();
    ClassDeltas.SetCount(0);
}

void KRttiPostLink::KBytecodeDeltas::ThrowSlotOutOfOrder() { throw EKUnexpectedExecutionPoint(); }

// A gap of more than 7 bits: 7 bits a unit, lowest first, the high bit on all but the last.
void KRttiPostLink::KBytecodeDeltas::AddLongGap(uint32_t gap) {
    // A gap of 300 becomes 0xAC (the low 7 bits, 44, plus the high bit) and then 0x02.
    for (; gap > 0x7F; gap >>= 7) gaps.Add(uint8_t((gap & 0x7F) | 0x80));
    gaps.Add(uint8_t(gap));
}

void KRttiPostLink::KBytecodeDeltas::Clear() noexcept {
    gaps.SetCount(0);
    // Must be reset together with the gaps: Add measures the first slot from `last`, and ForEach
    // starts from 0.
    last = 0;
    count = 0;
}

int32_t WrittenRowPosition(const KScriptClass::KRtti &row) {
    if (row.RttiRowPosition < 0) {
        const UString owner = row.OwningClass != nullptr ? row.OwningClass->GetText() : UString(u"?");
        throw EKInternalError(UString(u"RTTI row of class '") + owner + UString(u"' was never written"));
    }
    return row.RttiRowPosition;
}

int32_t FirstRowPosition(const KScriptClass &type) { return WrittenRowPosition(type.Rttis[0]); }

namespace {
// The preset of a row link, recorded to be applied later.
int32_t RecordRttiDelta(KRttiPostLink &links, uint32_t slot, const KScriptClass::KRtti &row, KScriptClass *target) {
    if (target == nullptr) throw EKUnexpectedExecutionPoint();
    // Taken before the link is added, so an unwritten row throws without leaving a record.
    const int32_t preset = WrittenRowPosition(row);
    links.RttiDeltas.Add({slot, target});
    return preset;
}
// Whether the first row of a class is written: its position is then final.
bool FirstRowWritten(const KScriptClass *type) {
    return type != nullptr && type->Rttis.Count() != 0 && type->Rttis[0].RttiRowPosition >= 0;
}
// The distance counts from the slot itself: first row 200, class pointer at 204 and slot 260 give
// -56.
int32_t ClassLinkValue(const KScriptClass &type, uint32_t slot) {
    return FirstRowPosition(type) + int32_t(kRttiClassPointerInRow) - int32_t(slot);
}
}  // namespace

int32_t RttiRowLinkWord(KRttiPostLink &links, uint32_t slot, const KScriptClass::KRtti &row, KScriptClass *target) {
    // Both ways end in the same word. For a row at 120 and a target later written at 500, the slot
    // holds 120 until applying makes it 500 - 120 = 380. A null target also goes this way and
    // throws.
    if (!FirstRowWritten(target)) return RecordRttiDelta(links, slot, row, target);
    return FirstRowPosition(*target) - WrittenRowPosition(row);
}

void ApplyRttiDeltas(const KRttiPostLink &links, KMemStorage &rtti) {
    for (const KRttiPostLink::KRttiDelta &delta : links.RttiDeltas)
        Put32(rtti, delta.Slot, FirstRowPosition(*delta.Target) - Get32(rtti, delta.Slot));
}

void AddBytecodeDelta(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, uint32_t base,
                      const KScriptObjRoutine *routine) {
    Put32(rtti, slot, BytecodeLinkWord(links, slot, base, routine));
}

void ApplyBytecodeDeltas(const KRttiPostLink &links, KMemStorage &rtti, int32_t objsSize) {
    const KRttiPostLink::KBytecodeDeltas &deltas = links.BytecodeDeltas;
    // Without records Last() is 0, and Place would check a word that no link owns.
    if (deltas.Count() == 0) return;
    // The slots increase: when the last lies inside the storage, every one does.
    uint8_t *block = Place(rtti, deltas.Last(), 4) - deltas.Last();
    // With 1000 bytes of RTTI and 400 of objects the code starts at 1400. Code position 50 and
    // base 200 leave the preset -150, so the link becomes 1250. Unsigned sums let the negative
    // preset wrap to the right result.
    const uint32_t codeStart = rtti.Size() + uint32_t(objsSize);
    deltas.ForEach([&](uint32_t slot) { WriteI32(block + slot, int32_t(codeStart + uint32_t(ReadI32(block + slot)))); });
}

void ApplyClassDeltas(const KRttiPostLink &links, KMemStorage &rtti) {
    for (const KRttiPostLink::KClassDelta &delta : links.ClassDeltas)
        Put32(rtti, delta.Slot, ClassLinkValue(*delta.Class, delta.Slot));
}

int32_t ClassLinkWord(KRttiPostLink &links, uint32_t slot, KScriptClass *type) {
    // A written row has its final position, so the link needs no record.
    if (FirstRowWritten(type)) return ClassLinkValue(*type, slot);
    if (type != nullptr) links.ClassDeltas.Add({slot, type});
    return 0;
}

int32_t WrittenClassPointer(const KScriptClass *type) {
    // -1 cannot be mistaken for a written class, whose offset is not negative.
    return FirstRowWritten(type) ? FirstRowPosition(*type) + int32_t(kRttiClassPointerInRow) : -1;
}
