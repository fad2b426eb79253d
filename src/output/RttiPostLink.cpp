#include "output/RttiPostLink.h"

#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "output/RttiBytes.h"
#include "vm/ImageFormat.h"

using namespace KRttiBytes;

void KRttiPostLink::Clear() noexcept {
    RttiDeltas.SetCount(0);
    BytecodeDeltas.SetCount(0);
    ClassDeltas.SetCount(0);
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
    for (const KRttiPostLink::KBytecodeDelta slot : links.BytecodeDeltas)
        Put32(rtti, slot, int32_t(codeStart + uint32_t(Get32(rtti, slot))));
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
