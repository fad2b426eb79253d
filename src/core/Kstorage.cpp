// The out-of-line parts of the byte storages.
#include "core/Kstorage.h"

#include <cstdlib>

#include "core/Kexceptions.h"
#include "core/Platform.h"

namespace KStorageDetail {

uint8_t *Reallocate(uint8_t *block, uint64_t bytes) {
    if (bytes > UINT32_MAX) ::ThrowOutOfMemory();  // sizes and capacities are 32-bit
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    void *moved = std::realloc(block, size_t(bytes));
    if (moved == nullptr) ::ThrowOutOfMemory();
    PlatformFollowHeapGrowth(moved, size_t(bytes));
    return static_cast<uint8_t *>(moved);
}

void Free(void *block) noexcept { std::free(block); }

void ThrowOutOfMemory() { ::ThrowOutOfMemory(); }

void ThrowOutOfStorage() { ThrowKException(u"Out of storage"); }

}  // namespace KStorageDetail

void KMemStorage::Allocate(uint32_t n, bool withStep) {
    if (withStep && capacity < n) {
        const uint64_t grown = KStorageDetail::GrownCapacity(capacity, n, MinGrowth);
        block = KStorageDetail::Reallocate(block, grown);
        capacity = uint32_t(grown);
        return;
    }
    if (n < size) throw EKListError(UString(u"Invalid allocate size"));
    block = KStorageDetail::Reallocate(block, n);
    capacity = n;
}

uint8_t *KMemStorage::Expand(uint32_t n) {
    const uint64_t newSize = uint64_t(size) + n;
    if (newSize > UINT32_MAX - Step) ::ThrowOutOfMemory();
    if (newSize > capacity) Allocate(uint32_t(newSize), true);
    uint8_t *end = block + size;
    if (n != 0) std::memset(end, 0, n);
    size = uint32_t(newSize);
    return end;
}
