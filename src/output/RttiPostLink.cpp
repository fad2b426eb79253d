#include "output/RttiPostLink.h"

#include <cstring>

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

void KRttiPostLink::KBytecodeDeltas::Add(uint32_t slot) {
    if (count != 0 && slot <= last) throw EKUnexpectedExecutionPoint();
    uint8_t units[5];
    int n = 0;
    for (uint32_t gap = slot - last; n == 0 || gap != 0; gap >>= 7)
        units[n++] = uint8_t((gap & 0x7F) | (gap > 0x7F ? 0x80 : 0));
    const int at = gaps.Count();
    gaps.SetCount(at + n);
    std::memcpy(gaps.begin() + at, units, size_t(n));
    last = slot;
    ++count;
}

void KRttiPostLink::KBytecodeDeltas::Clear() noexcept {
    gaps.SetCount(0);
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

void AddRttiDelta(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, const KScriptClass::KRtti &row,
                  KScriptClass *target) {
    if (target == nullptr) throw EKUnexpectedExecutionPoint();
    Put32(rtti, slot, WrittenRowPosition(row));
    links.RttiDeltas.Add({slot, target});
}

namespace {
// Whether the first row of a class is written: its position is then final.
bool FirstRowWritten(const KScriptClass *type) {
    return type != nullptr && type->Rttis.Count() != 0 && type->Rttis[0].RttiRowPosition >= 0;
}
int32_t ClassLinkValue(const KScriptClass &type, uint32_t slot) {
    return FirstRowPosition(type) + int32_t(kRttiClassPointerInRow) - int32_t(slot);
}
}  // namespace

void LinkRttiRow(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, const KScriptClass::KRtti &row,
                 KScriptClass *target) {
    if (!FirstRowWritten(target)) return AddRttiDelta(links, rtti, slot, row, target);
    Put32(rtti, slot, FirstRowPosition(*target) - WrittenRowPosition(row));
}

void ApplyRttiDeltas(const KRttiPostLink &links, KMemStorage &rtti) {
    for (const KRttiPostLink::KRttiDelta &delta : links.RttiDeltas)
        Put32(rtti, delta.Slot, FirstRowPosition(*delta.Target) - Get32(rtti, delta.Slot));
}

void AddBytecodeDelta(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, uint32_t base,
                      const KScriptObjRoutine *routine) {
    if (routine == nullptr || routine->CodePosition < 0) {
        Put32(rtti, slot, 0);
        return;
    }
    Put32(rtti, slot, int32_t(uint32_t(routine->CodePosition) - base));
    links.BytecodeDeltas.Add(slot);
}

void ApplyBytecodeDeltas(const KRttiPostLink &links, KMemStorage &rtti, int32_t objsSize) {
    const uint32_t codeStart = rtti.Size() + uint32_t(objsSize);
    links.BytecodeDeltas.ForEach([&](uint32_t slot) { Put32(rtti, slot, int32_t(codeStart + uint32_t(Get32(rtti, slot)))); });
}

void AddClassDelta(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, KScriptClass *type) {
    Put32(rtti, slot, 0);
    if (type != nullptr) links.ClassDeltas.Add({slot, type});
}

void ApplyClassDeltas(const KRttiPostLink &links, KMemStorage &rtti) {
    for (const KRttiPostLink::KClassDelta &delta : links.ClassDeltas)
        Put32(rtti, delta.Slot, ClassLinkValue(*delta.Class, delta.Slot));
}

void LinkClass(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, KScriptClass *type) {
    if (!FirstRowWritten(type)) return AddClassDelta(links, rtti, slot, type);
    Put32(rtti, slot, ClassLinkValue(*type, slot));
}
