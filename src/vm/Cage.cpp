/*
 * Hands out memory from one reserved region between two marks that move towards each other:
 * heapCommitted_ rises as the heap grows and placedFloor_ sinks with each placed block. Whichever
 * side moves first checks the other mark, so the two never meet and a gap stays between them.
 * Reset has to succeed first, since placing and committing fail while there is no base.
 */
#include "vm/Cage.h"

#include <sys/mman.h>
#include <unistd.h>

#include "vm/Heap.h"

namespace {

// The heap commits in steps larger than a granule: fewer mprotect calls as it grows.
constexpr uint32_t kHeapCommitStep = 16 * kCageGranule;

uint64_t RoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

KHeap &TheHeap() {
    static KHeap heap;
    return heap;
}

bool MakeAccessible(uint8_t *base, uint32_t from, uint32_t to) {
    return from >= to || mprotect(base + from, to - from, PROT_READ | PROT_WRITE) == 0;
}

// Drops the pages of [from, to) (anonymous memory reads as zero afterwards) and makes the
// range fault again.
void GiveBack(uint8_t *base, uint32_t from, uint32_t to) {
    if (from >= to) return;
    // Changing the protection alone would keep the old contents; dropping the pages is what makes
    // them read as zero when they are handed out again.
    madvise(base + from, to - from, MADV_DONTNEED);
    mprotect(base + from, to - from, PROT_NONE);
}

}  // namespace

static_assert(kCageWindowEnd % kCageGranule == 0 && kCageNullGuardSize % kCageGranule == 0);

bool KCage::Reserve() {
    if (kCageGranule % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0) return false;
    // Reserve twice the alignment and keep the aligned part: mmap gives no alignment control.
    const uint64_t span = kCageAlignment + kCageReservedSize;
    void *raw = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // The start moves up by less than 4 GiB, so the aligned part still has its full size inside
    // the span; the unaligned head and the surplus tail are unmapped.
    const uintptr_t aligned = RoundUp(start, kCageAlignment);
    const uintptr_t end = start + span;
    if (aligned > start) munmap(raw, aligned - start);
    if (end > aligned + kCageReservedSize) {
        munmap(reinterpret_cast<void *>(aligned + kCageReservedSize), end - aligned - kCageReservedSize);
    }
    base_ = reinterpret_cast<uint8_t *>(aligned);
    return true;
}

bool KCage::Reset() {
    if (base_ == nullptr && !Reserve()) return false;
    // Both ranges are taken from the marks of the previous run, so this must come before the marks
    // are set back.
    GiveBack(base_, kCageNullGuardSize, heapCommitted_);
    GiveBack(base_, placedFloor_, kCageWindowEnd);
    heapCommitted_ = kCageNullGuardSize;
    placedFloor_ = kCageWindowEnd;
    TheHeap().Reset(kCageNullGuardSize);
    return true;
}

uint32_t KCage::PlaceBlock(uint32_t size) {
    if (base_ == nullptr) return 0;
    // An empty block still takes one granule, so it gets an offset of its own. The sums are 64-bit
    // because rounding a size near 4 GiB would wrap in 32.
    const uint64_t rounded = size == 0 ? kCageGranule : RoundUp(size, kCageGranule);
    const uint64_t lowest = uint64_t{heapCommitted_} + kCageGapSize;  // the heap keeps a gap too
    if (uint64_t{placedFloor_} < lowest + kCageGapSize + rounded) return 0;
    // The gap lies above the block: the first block of 100 bytes after a Reset rounds to 0x10000
    // and starts at 0x7FFE0000, leaving 0x7FFF0000 up to 0x80000000 inaccessible.
    const uint32_t floor = static_cast<uint32_t>(placedFloor_ - kCageGapSize - rounded);
    if (!MakeAccessible(base_, floor, static_cast<uint32_t>(floor + rounded))) return 0;
    placedFloor_ = floor;
    return floor;
}

KHeap &KCage::Heap() { return TheHeap(); }

bool KCage::CommitHeapTo(uint32_t end) {
    if (base_ == nullptr) return false;
    if (end <= heapCommitted_) return true;
    if (uint64_t{end} + kCageGapSize > placedFloor_) return false;
    uint64_t target = RoundUp(end, kHeapCommitStep);
    // Near the placed blocks the large step may not fit where the request itself does, so the end
    // is rounded to a granule instead: for an end of 0x20001 that is 0x30000, not 0x100000.
    if (target + kCageGapSize > placedFloor_) target = RoundUp(end, kCageGranule);
    if (target + kCageGapSize > placedFloor_) return false;
    if (!MakeAccessible(base_, heapCommitted_, static_cast<uint32_t>(target))) return false;
    heapCommitted_ = static_cast<uint32_t>(target);
    return true;
}
