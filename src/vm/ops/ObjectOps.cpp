#include "vm/ops/ObjectOps.h"

void FreeUnconstructedObject(const KRunContext &c, uint32_t object) {
    const KHeapResult result = c.Heap->Free(object - kBlockToObject);
    if (result != KHeapResult::kOk) ThrowHeapFault(u"Object release", result);
}

void FreeObjectBlock(const KRunContext &c, uint32_t object) {
    if (object == 0) ThrowInternal(u"Object release: the object is null");
    const KHeapResult result = c.Heap->Free(CountWordOf(c, object));
    if (result != KHeapResult::kOk) ThrowHeapFault(u"Object release", result);
}
