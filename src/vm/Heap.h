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

#include <cstdint>
#include <vector>

inline constexpr uint32_t kHeapAlignment = 8;             // payloads start at multiples of 8
inline constexpr uint32_t kHeapHeaderSize = 4;            // size and flags, before the payload
inline constexpr uint32_t kHeapMinBlockSize = 16;         // header included
inline constexpr uint32_t kHeapSmallMaxBlockSize = 512;   // blocks up to this use exact lists
inline constexpr uint32_t kHeapMaxRequest = 0x7FF00000u;  // larger requests fail at once
inline constexpr uint8_t kHeapPoisonByte = 0xDB;          // fill of freed payloads in poison mode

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
    uint32_t Allocate(uint32_t size);

    // Resizes `block` to `size` bytes, as the C realloc: `block` 0 allocates; `size` 0 frees and
    // gives 0. The block may move; its content up to the smaller size is kept and bytes past
    // the old size read as zero (unless the program wrote beyond the size it asked for).
    // On kExhausted `result` is 0 and `block` stays live and unchanged.
    KHeapResult Reallocate(uint32_t block, uint32_t size, uint32_t &result);

    // Frees a live block; freeing 0 does nothing.
    KHeapResult Free(uint32_t block);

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
