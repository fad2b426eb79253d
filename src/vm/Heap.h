// The script heap: the allocator for objects, run-time strings and Memory blocks.
//
// It lives in the cage (see Cage.h) and deals only in 32-bit offsets; offset 0 is null.
// Every block has a 4-byte header before its payload; payloads are 8-byte aligned. Small
// blocks are kept on exact-size free lists (O(1) allocate and free); larger ones are found by
// a two-level segregated fit and coalesce with their free neighbours. Which payloads are live
// is recorded outside the cage, so a program that writes over the heap cannot make the
// allocator accept a double free or a made-up block.
//
// Failures are returned, never thrown: an allocation that cannot be served returns 0, and a
// free or reallocation of something that is not a live block returns kNotLiveBlock and
// changes nothing. The caller turns such a result into the machine's internal error.
// Once the allocator finds its own records inconsistent (a program overwrote them) it stops
// serving: every later call fails with kCorrupted, and allocations return 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vm/Cage.h"

inline constexpr uint32_t kHeapAlignment = 8;             // payloads start at multiples of 8
inline constexpr uint32_t kHeapHeaderSize = 4;            // size and flags, before the payload
inline constexpr uint32_t kHeapMinBlockSize = 16;         // header included
inline constexpr uint32_t kHeapSmallMaxBlockSize = 512;   // blocks up to this use exact lists
inline constexpr uint32_t kHeapMaxRequest = 0x7FF00000u;  // larger requests fail at once
inline constexpr uint8_t kHeapPoisonByte = 0xDB;          // fill of freed payloads in poison mode
// Flags in the low bits of a block's header word (its size is a multiple of 8).
inline constexpr uint32_t kHeapBusyFlag = 1;      // in use or cached on a small list
inline constexpr uint32_t kHeapPrevFreeFlag = 2;  // the previous block is a free fit block
inline constexpr uint32_t kHeapFlagMask = 7;

enum class KHeapResult : uint8_t {
    kOk = 0,
    kExhausted,     // no room for the requested size (the old block is kept)
    kNotLiveBlock,  // the offset is not the payload of a live block (e.g. freed twice)
    kCorrupted,     // the heap's records were overwritten; the heap no longer serves
};

// Text naming a failed result, for the caller's error message.
const char16_t *HeapResultText(KHeapResult result);

struct KHeapStats {
    uint32_t liveBlocks = 0;    // blocks allocated and not freed
    uint64_t liveBytes = 0;     // their block sizes, headers included
    uint32_t top = 0;           // end offset of the carved part of the heap
    uint32_t poisonFaults = 0;  // freed blocks found written to when reused (poison mode)
};

class KHeap {
public:
    // Zero-filled block with room for `size` bytes (0 gives the smallest block); 0 when the
    // heap cannot serve it. Fresh memory is not cleared again: it is zero unless something
    // wrote outside its blocks.
    uint32_t Allocate(uint32_t size) {
        const uint32_t block = TakeCachedSmall(size);
        return block != 0 ? block : AllocateAny(size);
    }

    // Resizes `block` to `size` bytes, as the C realloc: `block` 0 allocates; `size` 0 frees and
    // gives 0. The block may move; its content up to the smaller size is kept and bytes past
    // the old size read as zero (unless the program wrote beyond the size it asked for).
    // On kExhausted `result` is 0 and `block` stays live and unchanged.
    KHeapResult Reallocate(uint32_t block, uint32_t size, uint32_t &result);

    // Frees a live block; freeing 0 does nothing.
    KHeapResult Free(uint32_t block) { return FreeCachedSmall(block) ? KHeapResult::kOk : FreeAny(block); }

    // True when `block` is the payload offset of a live block.
    bool IsLive(uint32_t block) const;

    // Usable bytes of a live block (at least what was asked for); 0 when not live.
    uint32_t Capacity(uint32_t block) const;

    // Poison mode (for tests): freed payloads are filled with kHeapPoisonByte and checked
    // when reused; a write into a freed block is counted in the stats. Set it right after
    // a Reset (blocks freed before it was set carry no poison); it stays set across Resets.
    void SetPoisonFreed(bool on) { poison_ = on; }

    bool IsCorrupted() const { return corrupted_; }
    KHeapStats Stats() const;

    // Forgets every block; the heap starts empty at `start`. Called by KCage::Reset.
    void Reset(uint32_t start);

private:
    // The common case of a program's objects and strings, inline: a small block taken from or
    // put back on its exact-size list when every check the general path makes passes (poison
    // mode aside). Anything else (0) goes the general way, which makes the same checks again
    // and so fails as it always did.
    uint32_t TakeCachedSmall(uint32_t size);
    bool FreeCachedSmall(uint32_t block);
    uint32_t AllocateAny(uint32_t size);
    KHeapResult FreeAny(uint32_t block);

    static constexpr uint32_t kSmallListCount = kHeapSmallMaxBlockSize / kHeapAlignment + 1;
    static constexpr uint32_t kSlLog2 = 4;  // 16 second-level lists
    static constexpr uint32_t kSlCount = 1u << kSlLog2;
    static constexpr uint32_t kFlShift = kSlLog2 + 3;        // sizes below 128 are linear
    static constexpr uint32_t kFlCount = 31 - kFlShift + 1;  // block sizes below 2^31

    uint32_t AllocateBlock(uint32_t blockSize, bool zero);
    uint32_t TakeSmall(uint32_t blockSize);
    uint32_t TakeFit(uint32_t blockSize);
    uint32_t TakeTop(uint32_t blockSize);
    bool EnsureTop(uint32_t end);
    void ReleaseBlock(uint32_t b, uint32_t size);
    void ReleaseCoalescing(uint32_t b, uint32_t size);
    bool FlushSmallLists();
    void ShrinkInPlace(uint32_t b, uint32_t size, uint32_t need);
    bool GrowInPlace(uint32_t b, uint32_t size, uint32_t need);

    KHeapResult CheckLive(uint32_t block, uint32_t &b, uint32_t &size);
    bool InHeap(uint32_t b, uint32_t size) const;
    bool LinkOk(uint32_t b) const;
    uint32_t Fail();
    void SetLive(uint32_t block, bool live);
    bool TestLive(uint32_t block) const;

    static void Mapping(uint32_t size, uint32_t &fl, uint32_t &sl);
    bool FindFit(uint32_t size, uint32_t &fl, uint32_t &sl) const;
    void MarkFree(uint32_t b, uint32_t size);
    void ClearPrevFree(uint32_t b);
    void InsertFree(uint32_t b, uint32_t size);
    bool RemoveFree(uint32_t b, uint32_t size);

    void Zero(uint32_t from, uint32_t to);
    void Poison(uint32_t from, uint32_t to);
    bool PoisonIntact(uint32_t from, uint32_t to) const;

    uint32_t start_ = 0;      // first block starts at start_ + 4, so payloads are 8-aligned
    uint32_t top_ = 0;        // carved blocks end here; the rest up to the window is untouched
    uint32_t clean_ = 0;      // memory from here up has never been written since Reset
    uint32_t committed_ = 0;  // the cage has made the heap accessible up to here
    bool corrupted_ = false;
    bool poison_ = false;
    uint32_t liveBlocks_ = 0;
    uint64_t liveBytes_ = 0;
    uint32_t poisonFaults_ = 0;
    uint32_t smallHeads_[kSmallListCount] = {};  // exact-size lists of freed small blocks
    uint32_t flBitmap_ = 0;                      // first levels with a non-empty list
    uint32_t slBitmap_[kFlCount] = {};
    uint32_t fitHeads_[kFlCount][kSlCount] = {};  // free blocks for the segregated fit
    std::vector<uint64_t> liveBits_;              // one bit per 8 bytes: a live payload starts here
};

// ---- Inline paths ---------------------------------------------------------------------------

inline uint32_t KHeap::TakeCachedSmall(uint32_t size) {
    if (size > kHeapSmallMaxBlockSize - kHeapHeaderSize || poison_ || corrupted_) return 0;
    const uint32_t blockSize =
        std::max((size + kHeapHeaderSize + kHeapAlignment - 1) & ~(kHeapAlignment - 1), kHeapMinBlockSize);
    uint32_t &head = smallHeads_[blockSize / kHeapAlignment];
    const uint32_t b = head;
    if (b == 0 || !InHeap(b, blockSize)) return 0;
    uint8_t *host = KCage::Host(b);
    uint32_t header;
    std::memcpy(&header, host, sizeof header);
    if ((header & ~kHeapPrevFreeFlag) != (blockSize | kHeapBusyFlag) || TestLive(b + kHeapHeaderSize)) return 0;
    std::memcpy(&head, host + kHeapHeaderSize, sizeof head);
    // Zeroed as the general path zeroes (memory above clean_ is zero already).
    const uint32_t end = std::min(b + blockSize, clean_);
    if (b + kHeapHeaderSize < end) std::memset(host + kHeapHeaderSize, 0, end - b - kHeapHeaderSize);
    clean_ = std::max(clean_, b + blockSize);
    SetLive(b + kHeapHeaderSize, true);
    ++liveBlocks_;
    liveBytes_ += blockSize;
    return b + kHeapHeaderSize;
}

inline bool KHeap::FreeCachedSmall(uint32_t block) {
    if (poison_ || corrupted_ || !IsLive(block)) return false;
    const uint32_t b = block - kHeapHeaderSize;
    uint8_t *host = KCage::Host(b);
    uint32_t header;
    std::memcpy(&header, host, sizeof header);
    const uint32_t size = header & ~kHeapFlagMask;
    if ((header & kHeapBusyFlag) == 0 || size > kHeapSmallMaxBlockSize || !InHeap(b, size)) return false;
    SetLive(block, false);
    --liveBlocks_;
    liveBytes_ -= size;
    uint32_t &head = smallHeads_[size / kHeapAlignment];
    std::memcpy(host + kHeapHeaderSize, &head, sizeof head);
    head = b;
    return true;
}

inline bool KHeap::IsLive(uint32_t block) const {
    return block % kHeapAlignment == 0 && block >= start_ + 2 * kHeapHeaderSize && block < top_ && TestLive(block);
}

// A block of `size` bytes at b lies wholly in the carved heap and is well formed.
inline bool KHeap::InHeap(uint32_t b, uint32_t size) const {
    return b % kHeapAlignment == kHeapHeaderSize && b > start_ && b < top_ && size >= kHeapMinBlockSize &&
           size % kHeapAlignment == 0 && size <= top_ - b;
}

inline void KHeap::SetLive(uint32_t block, bool live) {
    const uint32_t bit = (block - start_) / kHeapAlignment;
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (live) {
        liveBits_[bit / 64] |= mask;
    } else {
        liveBits_[bit / 64] &= ~mask;
    }
}

inline bool KHeap::TestLive(uint32_t block) const {
    const uint32_t bit = (block - start_) / kHeapAlignment;
    return bit / 64 < liveBits_.size() && (liveBits_[bit / 64] >> (bit % 64) & 1) != 0;
}
