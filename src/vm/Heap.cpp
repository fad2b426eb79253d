#include "vm/Heap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "vm/Cage.h"

// Block layout. A block starts at an offset b with b % 8 == 4 and is a multiple of 8 bytes
// long, so its payload at b + 4 is 8-aligned:
//   b + 0          header: block size | flags
//   b + 4 ...      payload
// A block free for the segregated fit also holds its list links and a footer:
//   b + 4          next free block of the same list (0 = none)
//   b + 8          previous free block of the same list (0 = none)
//   b + size - 4   the block size again, so the next block can find b when it is freed
// A block on an exact small list holds only its next link at b + 4 and stays marked busy, so
// its neighbours never coalesce with it.
// Every carved block is followed either by another block or by the top (top_), beyond which
// the heap has never been carved. A free fit block never touches the top: it is merged into it.

namespace {

constexpr uint32_t kBusy = kHeapBusyFlag;
constexpr uint32_t kPrevFree = kHeapPrevFreeFlag;  // the previous block's footer holds its size
constexpr uint32_t kFlagMask = kHeapFlagMask;

uint32_t Word(uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, KCage::Host(offset), sizeof value);
    return value;
}

void SetWord(uint32_t offset, uint32_t value) { std::memcpy(KCage::Host(offset), &value, sizeof value); }

uint32_t SizeOf(uint32_t header) { return header & ~kFlagMask; }

uint32_t BlockSizeFor(uint32_t request) {
    const uint32_t size = (request + kHeapHeaderSize + kHeapAlignment - 1) & ~(kHeapAlignment - 1);
    return std::max(size, kHeapMinBlockSize);
}

uint32_t HighBit(uint32_t value) { return 31 - std::countl_zero(value); }

}  // namespace

const char16_t *HeapResultText(KHeapResult result) {
    switch (result) {
    case KHeapResult::kOk:
        return u"";
    case KHeapResult::kExhausted:
        return u"Script heap exhausted";
    case KHeapResult::kNotLiveBlock:
        return u"Free or reallocation of a block that is not a live heap block";
    case KHeapResult::kCorrupted:
        return u"Script heap is corrupted";
    }
    return u"";
}

// ---- Public interface -----------------------------------------------------------------------

uint32_t KHeap::AllocateAny(uint32_t size) {
    if (corrupted_ || size > kHeapMaxRequest) return 0;
    const uint32_t b = AllocateBlock(BlockSizeFor(size), true);
    return b == 0 ? 0 : b + kHeapHeaderSize;
}

KHeapResult KHeap::Reallocate(uint32_t block, uint32_t size, uint32_t &result) {
    result = 0;
    if (corrupted_) return KHeapResult::kCorrupted;
    if (block == 0) {
        result = Allocate(size);
        if (result != 0) return KHeapResult::kOk;
        return corrupted_ ? KHeapResult::kCorrupted : KHeapResult::kExhausted;
    }
    uint32_t b = 0;
    uint32_t current = 0;
    const KHeapResult live = CheckLive(block, b, current);
    if (live != KHeapResult::kOk) return live;
    if (size == 0) {
        ReleaseBlock(b, current);
        return corrupted_ ? KHeapResult::kCorrupted : KHeapResult::kOk;
    }
    if (size > kHeapMaxRequest) return KHeapResult::kExhausted;
    const uint32_t need = BlockSizeFor(size);
    if (need <= current) {
        // What lies past the new size is cleared, so a later growth in place reads as zero.
        ShrinkInPlace(b, current, need);
        Zero(block + size, b + SizeOf(Word(b)));
    } else if (!GrowInPlace(b, current, need)) {
        if (corrupted_) return KHeapResult::kCorrupted;
        const uint32_t moved = AllocateBlock(need, false);
        if (moved == 0) return corrupted_ ? KHeapResult::kCorrupted : KHeapResult::kExhausted;
        const uint32_t movedSize = SizeOf(Word(moved));
        // Blocks never overlap while the heap's records are its own; a program that forges a free
        // block inside a live one can make them overlap, so the copy must allow it.
        std::memmove(KCage::Host(moved + kHeapHeaderSize), KCage::Host(b + kHeapHeaderSize), current - kHeapHeaderSize);
        Zero(moved + current, moved + movedSize);
        ReleaseBlock(b, current);
        b = moved;
    }
    if (corrupted_) return KHeapResult::kCorrupted;
    result = b + kHeapHeaderSize;
    return KHeapResult::kOk;
}

KHeapResult KHeap::FreeAny(uint32_t block) {
    if (block == 0) return KHeapResult::kOk;
    if (corrupted_) return KHeapResult::kCorrupted;
    uint32_t b = 0;
    uint32_t size = 0;
    const KHeapResult live = CheckLive(block, b, size);
    if (live != KHeapResult::kOk) return live;
    ReleaseBlock(b, size);
    return corrupted_ ? KHeapResult::kCorrupted : KHeapResult::kOk;
}

uint32_t KHeap::Capacity(uint32_t block) const {
    if (corrupted_ || !IsLive(block)) return 0;
    return SizeOf(Word(block - kHeapHeaderSize)) - kHeapHeaderSize;
}

KHeapStats KHeap::Stats() const {
    KHeapStats stats;
    stats.liveBlocks = liveBlocks_;
    stats.liveBytes = liveBytes_;
    stats.top = top_;
    stats.poisonFaults = poisonFaults_;
    return stats;
}

void KHeap::Reset(uint32_t start) {
    start_ = start;
    top_ = start + kHeapHeaderSize;
    clean_ = start;
    committed_ = start;
    corrupted_ = false;
    liveBlocks_ = 0;
    liveBytes_ = 0;
    poisonFaults_ = 0;
    std::fill(std::begin(smallHeads_), std::end(smallHeads_), 0);
    flBitmap_ = 0;
    std::fill(std::begin(slBitmap_), std::end(slBitmap_), 0);
    for (auto &heads : fitHeads_) std::fill(std::begin(heads), std::end(heads), 0);
    std::vector<uint64_t>().swap(liveBits_);
}

// ---- Allocation -----------------------------------------------------------------------------

uint32_t KHeap::AllocateBlock(uint32_t blockSize, bool zero) {
    uint32_t b = blockSize <= kHeapSmallMaxBlockSize ? TakeSmall(blockSize) : 0;
    if (b == 0 && !corrupted_) b = TakeFit(blockSize);
    if (b == 0 && !corrupted_) b = TakeTop(blockSize);
    if (b == 0 && !corrupted_ && FlushSmallLists()) {
        b = TakeFit(blockSize);
        if (b == 0 && !corrupted_) b = TakeTop(blockSize);
    }
    if (b == 0 || corrupted_) return 0;
    const uint32_t size = SizeOf(Word(b));
    if (zero) Zero(b + kHeapHeaderSize, b + size);
    clean_ = std::max(clean_, b + size);
    SetLive(b + kHeapHeaderSize, true);
    ++liveBlocks_;
    liveBytes_ += size;
    return b;
}

uint32_t KHeap::TakeSmall(uint32_t blockSize) {
    uint32_t &head = smallHeads_[blockSize / kHeapAlignment];
    const uint32_t b = head;
    if (b == 0) return 0;
    if (!InHeap(b, blockSize) || (Word(b) & ~kPrevFree) != (blockSize | kBusy) || TestLive(b + kHeapHeaderSize)) {
        return Fail();
    }
    head = Word(b + 4);
    if (poison_ && !PoisonIntact(b + 8, b + blockSize)) ++poisonFaults_;
    return b;
}

uint32_t KHeap::TakeFit(uint32_t blockSize) {
    uint32_t fl = 0;
    uint32_t sl = 0;
    // The head of the request's own list is taken when it is large enough; otherwise the
    // first list whose every block fits.
    Mapping(blockSize, fl, sl);
    const uint32_t own = fitHeads_[fl][sl];
    if ((own == 0 || !LinkOk(own) || SizeOf(Word(own)) < blockSize) && !FindFit(blockSize, fl, sl)) {
        return 0;
    }
    const uint32_t b = fitHeads_[fl][sl];
    const uint32_t header = Word(b);
    const uint32_t size = SizeOf(header);
    if ((header & kFlagMask) != 0 || size < blockSize || !InHeap(b, size) || Word(b + size - 4) != size ||
        !RemoveFree(b, size)) {
        return Fail();
    }
    if (poison_ && !PoisonIntact(b + 12, b + size - 4)) ++poisonFaults_;
    if (size - blockSize >= kHeapMinBlockSize) {
        // The rest stays free; the block after it still sees a free predecessor.
        SetWord(b, blockSize | kBusy);
        MarkFree(b + blockSize, size - blockSize);
        InsertFree(b + blockSize, size - blockSize);
    } else {
        SetWord(b, size | kBusy);
        ClearPrevFree(b + size);
    }
    return b;
}

uint32_t KHeap::TakeTop(uint32_t blockSize) {
    const uint32_t b = top_;
    if (!EnsureTop(b + blockSize)) return 0;
    SetWord(b, blockSize | kBusy);
    top_ = b + blockSize;
    return b;
}

bool KHeap::EnsureTop(uint32_t end) {
    if (uint64_t{end} > kCageWindowEnd) return false;
    if (end > committed_) {
        if (!KCage::CommitHeapTo(end)) return false;
        committed_ = end;
    }
    const size_t words = (end - start_) / kHeapAlignment / 64 + 1;
    if (words > liveBits_.size()) liveBits_.resize(std::max(words, liveBits_.size() * 2), 0);
    return true;
}

// ---- Release --------------------------------------------------------------------------------

void KHeap::ReleaseBlock(uint32_t b, uint32_t size) {
    SetLive(b + kHeapHeaderSize, false);
    --liveBlocks_;
    liveBytes_ -= size;
    if (size <= kHeapSmallMaxBlockSize) {
        uint32_t &head = smallHeads_[size / kHeapAlignment];
        if (poison_) Poison(b + 8, b + size);
        SetWord(b + 4, head);
        head = b;
        return;
    }
    ReleaseCoalescing(b, size);
}

// Frees a busy block that is no longer live: merges it with a free neighbour on either side
// and with the top, then files what remains on the fit lists.
void KHeap::ReleaseCoalescing(uint32_t b, uint32_t size) {
    if (Word(b) & kPrevFree) {
        const uint32_t prevSize = Word(b - 4);
        const uint32_t prev = b - prevSize;
        if (prevSize < kHeapMinBlockSize || prevSize > b - start_ || !InHeap(prev, prevSize) ||
            Word(prev) != prevSize || !RemoveFree(prev, prevSize)) {
            Fail();
            return;
        }
        b = prev;
        size += prevSize;
    }
    uint32_t next = b + size;
    if (next != top_) {
        const uint32_t header = Word(next);
        const uint32_t nextSize = SizeOf(header);
        if (!InHeap(next, nextSize)) {
            Fail();
            return;
        }
        if ((header & kBusy) == 0) {
            if (Word(next + nextSize - 4) != nextSize || !RemoveFree(next, nextSize)) {
                Fail();
                return;
            }
            size += nextSize;
            next = b + size;
        }
    }
    if (next == top_) {
        top_ = b;
        return;
    }
    if (poison_) Poison(b + 4, b + size - 4);
    MarkFree(b, size);
    InsertFree(b, size);
}

// Puts every block cached on the small lists back through the coalescing path; true when
// there was any. Used when the heap runs out, so cached small blocks never starve large ones.
bool KHeap::FlushSmallLists() {
    bool any = false;
    for (uint32_t index = 0; index < kSmallListCount; ++index) {
        const uint32_t size = index * kHeapAlignment;
        while (smallHeads_[index] != 0 && !corrupted_) {
            const uint32_t b = TakeSmall(size);
            if (b == 0) return false;
            ReleaseCoalescing(b, size);
            any = true;
        }
    }
    return any && !corrupted_;
}

// ---- Reallocation in place ------------------------------------------------------------------

void KHeap::ShrinkInPlace(uint32_t b, uint32_t size, uint32_t need) {
    const uint32_t rest = size - need;
    if (rest < kHeapMinBlockSize) return;
    SetWord(b, need | kBusy | (Word(b) & kPrevFree));
    SetWord(b + need, rest | kBusy);
    liveBytes_ -= rest;
    ReleaseCoalescing(b + need, rest);
}

bool KHeap::GrowInPlace(uint32_t b, uint32_t size, uint32_t need) {
    const uint32_t prevFree = Word(b) & kPrevFree;
    const uint32_t next = b + size;
    uint32_t total = 0;
    if (next == top_) {
        if (!EnsureTop(b + need)) return false;
        top_ = b + need;
        total = need;
    } else {
        const uint32_t header = Word(next);
        const uint32_t nextSize = SizeOf(header);
        if ((header & kBusy) != 0 || uint64_t{size} + nextSize < need) return false;
        if (!InHeap(next, nextSize) || Word(next + nextSize - 4) != nextSize || !RemoveFree(next, nextSize)) {
            Fail();
            return false;
        }
        total = size + nextSize;
        if (total - need >= kHeapMinBlockSize) {
            MarkFree(b + need, total - need);
            InsertFree(b + need, total - need);
            total = need;
        } else {
            ClearPrevFree(b + total);
        }
    }
    SetWord(b, total | kBusy | prevFree);
    Zero(b + size, b + total);
    clean_ = std::max(clean_, b + total);
    liveBytes_ += total - size;
    return true;
}

// ---- Checks ---------------------------------------------------------------------------------

KHeapResult KHeap::CheckLive(uint32_t block, uint32_t &b, uint32_t &size) {
    if (!IsLive(block)) return KHeapResult::kNotLiveBlock;
    b = block - kHeapHeaderSize;
    const uint32_t header = Word(b);
    size = SizeOf(header);
    if ((header & kBusy) == 0 || !InHeap(b, size)) {
        Fail();
        return KHeapResult::kCorrupted;
    }
    return KHeapResult::kOk;
}

uint32_t KHeap::Fail() {
    corrupted_ = true;
    return 0;
}

// ---- Live payloads (kept outside the cage) --------------------------------------------------


// ---- Segregated fit lists -------------------------------------------------------------------
// Sizes below 128 map linearly (one list per 8 bytes); above, a first level per power of two
// splits into 16 second-level lists.

void KHeap::Mapping(uint32_t size, uint32_t &fl, uint32_t &sl) {
    if (size < (1u << kFlShift)) {
        fl = 0;
        sl = size / kHeapAlignment;
    } else {
        const uint32_t high = HighBit(size);
        sl = (size >> (high - kSlLog2)) ^ kSlCount;
        fl = high - kFlShift + 1;
    }
}

// Finds a non-empty list whose every block holds at least `size` bytes.
bool KHeap::FindFit(uint32_t size, uint32_t &fl, uint32_t &sl) const {
    if (size >= (1u << kFlShift)) size += (1u << (HighBit(size) - kSlLog2)) - 1;
    Mapping(size, fl, sl);
    if (fl >= kFlCount) return false;
    uint32_t slMap = slBitmap_[fl] & (~0u << sl);
    if (slMap == 0) {
        const uint32_t flMap = flBitmap_ & (~0u << (fl + 1));
        if (flMap == 0) return false;
        fl = std::countr_zero(flMap);
        slMap = slBitmap_[fl];
    }
    sl = std::countr_zero(slMap);
    return true;
}

void KHeap::MarkFree(uint32_t b, uint32_t size) {
    SetWord(b, size);
    SetWord(b + size - 4, size);
    if (b + size != top_) SetWord(b + size, Word(b + size) | kPrevFree);
}

void KHeap::ClearPrevFree(uint32_t b) {
    if (b != top_) SetWord(b, Word(b) & ~kPrevFree);
}

void KHeap::InsertFree(uint32_t b, uint32_t size) {
    uint32_t fl = 0;
    uint32_t sl = 0;
    Mapping(size, fl, sl);
    const uint32_t head = fitHeads_[fl][sl];
    SetWord(b + 4, head);
    SetWord(b + 8, 0);
    if (head != 0) SetWord(head + 8, b);
    fitHeads_[fl][sl] = b;
    flBitmap_ |= 1u << fl;
    slBitmap_[fl] |= 1u << sl;
}

// Unlinks a free block after checking that its neighbours on the list point back at it.
bool KHeap::RemoveFree(uint32_t b, uint32_t size) {
    uint32_t fl = 0;
    uint32_t sl = 0;
    Mapping(size, fl, sl);
    const uint32_t next = Word(b + 4);
    const uint32_t prev = Word(b + 8);
    const bool prevOk = prev == 0 ? fitHeads_[fl][sl] == b : LinkOk(prev) && Word(prev + 4) == b;
    const bool nextOk = next == 0 || (LinkOk(next) && Word(next + 8) == b);
    if (!prevOk || !nextOk) return false;
    if (next != 0) SetWord(next + 8, prev);
    if (prev != 0) {
        SetWord(prev + 4, next);
    } else {
        fitHeads_[fl][sl] = next;
        if (next == 0) {
            slBitmap_[fl] &= ~(1u << sl);
            if (slBitmap_[fl] == 0) flBitmap_ &= ~(1u << fl);
        }
    }
    return true;
}

bool KHeap::LinkOk(uint32_t b) const {
    return b % kHeapAlignment == kHeapHeaderSize && b > start_ && b < top_ && top_ - b >= kHeapMinBlockSize;
}

// ---- Filling --------------------------------------------------------------------------------

// Zeroes [from, to); memory never written since Reset is zero already and is skipped.
void KHeap::Zero(uint32_t from, uint32_t to) {
    const uint32_t end = std::min(to, clean_);
    if (from < end) std::memset(KCage::Host(from), 0, end - from);
}

void KHeap::Poison(uint32_t from, uint32_t to) {
    if (from < to) std::memset(KCage::Host(from), kHeapPoisonByte, to - from);
}

bool KHeap::PoisonIntact(uint32_t from, uint32_t to) const {
    const uint8_t *p = KCage::Host(from);
    for (uint32_t i = 0; from + i < to; ++i) {
        if (p[i] != kHeapPoisonByte) return false;
    }
    return true;
}
