#include "vm/ops/ObjectOps.h"

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "vm/ClassNames.h"
#include "vm/PrintableText.h"

namespace {

// Named by the class the whole object had when its release began, kept in the slot's mirror word:
// its class link now is that of the last parent whose destructor ran.
[[noreturn]] TOVIC_COLD void ThrowDestructorKeptObject(const KRunContext &c, const uint8_t *slot) {
    const uint32_t releasedClass = ReadU32(ClassMirrorWord(c, slot));
    throw KRuntimeError(
        InternationalMessage(MessageDestructorKeptObject, PrintableText(ClassNameInImage(c, releasedClass))));
}

}  // namespace

void FreeUnconstructedObject(const KRunContext &c, uint32_t object) {
    const KHeapResult result = c.Heap->Free(object - kBlockToObject);
    if (result != KHeapResult::kOk) ThrowHeapFault(u"Object release", result);
}

void FreeObjectBlock(const KRunContext &c, const uint8_t *slot) {
    const uint32_t object = ReadU32(slot);
    if (object == 0) ThrowInternal(u"Object release: the object is null");
    const uint32_t countAt = CountWordOf(c, object);
    // The destructor ran with the count at 1. A count above it now is a reference the destructor
    // stored (to the object or to an embedded part, which counts on the whole): the block stays
    // and the run ends, or that reference would reach whatever is allocated there next. Only a
    // live heap block is such an object; anything else fails below as a release of no block.
    if (TOVIC_UNLIKELY(LoadU32(c, countAt) != 1) && c.Heap->IsLive(countAt)) ThrowDestructorKeptObject(c, slot);
    const KHeapResult result = c.Heap->Free(countAt);
    if (result != KHeapResult::kOk) ThrowHeapFault(u"Object release", result);
}
