// The out-of-line parts of the byte storages.
#include "core/Kstorage.h"

#include <algorithm>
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

namespace {
// The address space a growing-in-place storage reserves: room for the largest capacity.
constexpr uint64_t ReservationBytes = uint64_t(UINT32_MAX) + 1;

uint64_t RoundToReserveUnit(uint64_t bytes) {
    const uint64_t unit = PlatformReserveUnit;
    const uint64_t rounded = (bytes + unit - 1) / unit * unit;
    return rounded < ReservationBytes ? rounded : ReservationBytes;
}
}  // namespace

void KMemStorage::Allocate(uint32_t n, bool withStep) {
    if (withStep && capacity < n) return SetCapacity(KStorageDetail::GrownCapacity(capacity, n, MinGrowth));
    if (n < size) throw EKListError(UString(u"Invalid allocate size"));
    SetCapacity(n);
}

void KMemStorage::SetCapacity(uint64_t bytes) {
    if (bytes > UINT32_MAX) ::ThrowOutOfMemory();
    if (reserved) {
        if (bytes == 0) return Release();
        CommitInReservation(bytes);
    } else if (!mayReserve || bytes < GrowInPlaceFrom || !MoveIntoReservation(bytes)) {
        block = KStorageDetail::Reallocate(block, bytes);
    }
    capacity = uint32_t(bytes);
}

// Moves the bytes held into fresh reserved address space with `bytes` open; false (nothing changed)
// when the system gives no address space.
bool KMemStorage::MoveIntoReservation(uint64_t bytes) {
    uint8_t *region = PlatformReserveAddressSpace(ReservationBytes);
    if (region == nullptr) return false;
    const uint64_t open = RoundToReserveUnit(bytes);
    if (!PlatformCommitAddressSpace(region, open)) {
        PlatformReleaseAddressSpace(region, ReservationBytes);
        return false;
    }
    if (size != 0) std::memcpy(region, block, size);
    KStorageDetail::Free(block);
    block = region;
    committed = open;
    zeroFrom = size;
    reserved = true;
    return true;
}

// Opens the reservation up to `bytes` (in whole units), or gives back the units beyond them.
void KMemStorage::CommitInReservation(uint64_t bytes) {
    const uint64_t open = RoundToReserveUnit(bytes);
    if (open < committed) {
        PlatformDecommitAddressSpace(block + open, committed - open);
    } else if (open > committed) {
        if (!PlatformCommitAddressSpace(block + committed, open - committed)) ::ThrowOutOfMemory();
    }
    committed = open;
}

void KMemStorage::Release() noexcept {
    if (reserved)
        PlatformReleaseAddressSpace(block, ReservationBytes);
    else
        KStorageDetail::Free(block);
    block = nullptr;
    capacity = 0;
    committed = 0;
    zeroFrom = 0;
    reserved = false;
}

uint8_t *KMemStorage::Expand(uint32_t n) {
    const uint64_t newSize = uint64_t(size) + n;
    if (newSize > UINT32_MAX - Step) ::ThrowOutOfMemory();
    if (newSize > capacity) Allocate(uint32_t(newSize), true);
    uint8_t *end = block + size;
    // Bytes of a reservation that were never held since it was opened still read as zero.
    const uint64_t stale = reserved ? std::min<uint64_t>(newSize, std::max<uint64_t>(zeroFrom, size)) : newSize;
    if (stale > size) std::memset(end, 0, size_t(stale - size));
    if (newSize > zeroFrom) zeroFrom = newSize;
    size = uint32_t(newSize);
    return end;
}
