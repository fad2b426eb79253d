#include "vm/ops/ObjectOps.h"

namespace {

// A destructor is virtual routine 0 of the row of the part being released. Like every virtual
// call it is entered with that entry's this delta added, so a part released through a reference to
// a later parent destroys the whole object.
struct KDestructorCall {
    uint32_t This;
    uint32_t Routine;
};
KDestructorCall DestructorOf(const KRunContext &c, uint32_t object) {
    const uint32_t entry = VirtualEntry(c, object, 0);
    return {object + LoadU32(c, entry + kVirtualThisDelta), VirtualRoutine(c, entry)};
}

}  // namespace

KRegs CallDestructorPushing(KRegs r, const KRunContext &c, uint32_t object, uint32_t returnAddress) {
    const KDestructorCall call = DestructorOf(c, object);
    Reserve(r, c, 12);
    WriteU32(r.SP - 12, call.This);
    WriteU32(r.SP - 8, returnAddress);
    WriteU32(r.SP - 4, r.BP);
    r.BP = Addr(r.SP);
    JumpToAddress(r, c, call.Routine);
    return r;
}

KRegs CallDestructorOnTop(KRegs r, const KRunContext &c, uint32_t returnAddress) {
    const KDestructorCall call = DestructorOf(c, StackU32(r, 1));
    SetStackU32(r, 1, call.This);
    PushFrame(r, c, returnAddress);
    JumpToAddress(r, c, call.Routine);
    return r;
}

void FreeUnconstructedObject(const KRunContext &c, uint32_t object) {
    const KHeapResult result = c.Heap->Free(object - kBlockToObject);
    if (result != KHeapResult::kOk) ThrowHeapFault(u"Object release", result);
}

void FreeObjectBlock(const KRunContext &c, uint32_t object) {
    if (object == 0) ThrowInternal(u"Object release: the object is null");
    const KHeapResult result = c.Heap->Free(CountWordOf(c, object));
    if (result != KHeapResult::kOk) ThrowHeapFault(u"Object release", result);
}
