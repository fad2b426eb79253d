#include "vm/ops/ObjectOps.h"

namespace {

// Destructors are virtual routine 0 of the object part's row, entered without a this delta.
uint32_t DestructorOf(const KRunContext &c, uint32_t object) { return VirtualRoutine(c, VirtualEntry(c, object, 0)); }

}  // namespace

KRegs CallDestructorPushing(KRegs r, const KRunContext &c, uint32_t object, uint32_t returnAddress) {
    Reserve(r, c, 12);
    WriteU32(r.SP - 12, object);
    WriteU32(r.SP - 8, returnAddress);
    WriteU32(r.SP - 4, r.BP);
    r.BP = Addr(r.SP);
    JumpToAddress(r, c, DestructorOf(c, object));
    return r;
}

KRegs CallDestructorOnTop(KRegs r, const KRunContext &c, uint32_t returnAddress) {
    const uint32_t object = StackU32(r, 1);
    PushFrame(r, c, returnAddress);
    JumpToAddress(r, c, DestructorOf(c, object));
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
