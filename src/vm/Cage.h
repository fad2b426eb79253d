// The cage: the one region of address space that holds all memory the 32-bit machine sees.
//
// The machine stores 4-byte references. On a 64-bit host every such reference is an offset
// from the cage base: host address = base + offset. The reservation is 4 GiB + 64 KiB of
// address space aligned to 4 GiB, so any 32-bit offset (plus a small displacement) lands
// inside it: a bad address made by a program can fault, never reach host memory.
//
// Layout of the usable window, offsets [kCageNullGuardSize, kCageWindowEnd):
//   - offsets below 64 KiB are never mapped (a null reference faults);
//   - the script heap grows upwards from 64 KiB;
//   - placed blocks (the image copy, the machine stack) are taken downwards from 2 GiB, each
//     page-aligned and followed by an unmapped gap, so running off its end faults;
//   - offsets from 2 GiB up stay unmapped, so every valid offset is a positive int32.
// Memory is made readable and writable only as it is handed out.
//
// One cage per process, reserved on first Reset and never unmapped. Every run starts with
// Reset, which gives back all pages, forgets every placed block and starts a fresh heap.
// The cage serves one thread.
#pragma once

#include <cstdint>

class KHeap;

inline constexpr uint64_t kCageAlignment = uint64_t{1} << 32;  // base is a multiple of 4 GiB
inline constexpr uint32_t kCageNullGuardSize = 0x10000;        // offsets [0, 64 KiB) fault
inline constexpr uint64_t kCageReservedSize = kCageAlignment + kCageNullGuardSize;
inline constexpr uint32_t kCageWindowEnd = 0x80000000u;  // usable offsets stay below 2^31
inline constexpr uint32_t kCageGranule = 0x10000;        // unit of commit and placement
inline constexpr uint32_t kCageGapSize = kCageGranule;   // unmapped gap after a placed block

class KCage {
public:
    // Reserves the cage on first use, then empties it: every page is given back (it reads as
    // zero when handed out again), placed blocks are forgotten and the heap starts fresh.
    // Returns false only when the address space cannot be reserved.
    static bool Reset();

    // Base of the reservation; null until the first successful Reset.
    static uint8_t *Base() { return base_; }

    // Translation between 32-bit machine references and host addresses.
    static uint8_t *Host(uint32_t offset) { return base_ + offset; }
    static uint32_t Offset(const void *host) {
        return static_cast<uint32_t>(static_cast<const uint8_t *>(host) - base_);
    }

    // Places a zero-filled, readable and writable block of `size` bytes at a page-aligned
    // offset below 2 GiB; it stays until the next Reset. Returns 0 when the window has no room
    // (or before the first Reset). Used for the image copy and the machine stack.
    static uint32_t PlaceBlock(uint32_t size);

    // The script heap of the current run.
    static KHeap &Heap();

    // Makes the heap region [kCageNullGuardSize, end) readable and writable, in large steps.
    // False when that would reach into the placed blocks (their gap included). For the heap.
    static bool CommitHeapTo(uint32_t end);

private:
    static bool Reserve();

    static inline uint8_t *base_ = nullptr;
    static inline uint32_t heapCommitted_ = kCageNullGuardSize;  // heap pages end here
    static inline uint32_t placedFloor_ = kCageWindowEnd;        // lowest placed block (with gap)
};
