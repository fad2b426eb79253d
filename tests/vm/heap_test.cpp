// The script heap: zeroed allocation, reallocation, free, validation of frees, exhaustion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vm/Cage.h"
#include "vm/Heap.h"

namespace {

// True for a size of 0, without reading memory. The range must be accessible, as a read outside
// handed-out pages faults.
bool AllBytes(uint32_t offset, uint32_t size, uint8_t value) {
    const uint8_t *p = KCage::Host(offset);
    for (uint32_t i = 0; i < size; ++i) {
        if (p[i] != value) return false;
    }
    return true;
}

void Fill(uint32_t offset, uint32_t size, uint8_t value) { std::memset(KCage::Host(offset), value, size); }

class HeapTest : public ::testing::Test {
protected:
    // The heap is one object shared by the tests, so its poison mode is set explicitly here and
    // again in TearDown.
    void SetUp() override {
        ASSERT_TRUE(KCage::Reset());
        heap.SetPoisonFreed(false);
    }
    void TearDown() override {
        heap.SetPoisonFreed(false);
        KCage::Reset();
    }
    // Leaves the heap only `room` bytes of the window.
    void LimitHeapTo(uint32_t room) {
        // One placed block takes up the window apart from the null guard, the wanted room and two
        // gaps, so the heap below it runs out early. A failed ASSERT here leaves only this helper,
        // not the test that called it.
        ASSERT_NE(KCage::PlaceBlock(kCageWindowEnd - kCageNullGuardSize - room - 2 * kCageGapSize), 0u);
    }

    // The reference stays usable across KCage::Reset; tests go on using it after resetting the
    // cage.
    KHeap &heap = KCage::Heap();
};

TEST_F(HeapTest, AllocatesZeroedAlignedDistinctBlocksInsideTheWindow) {
    // 508 and 509 lie on either side of the largest small block, since 508 plus a 4-byte header is
    // 512. Zero is a valid request and still gets a block of its own.
    const uint32_t sizes[] = {0, 1, 12, 18, 100, 508, 509, 1000, 70000, 1u << 20};
    std::vector<uint32_t> blocks;
    for (uint32_t size : sizes) {
        const uint32_t block = heap.Allocate(size);
        ASSERT_NE(block, 0u) << size;
        EXPECT_EQ(block % kHeapAlignment, 0u);
        EXPECT_GE(block, kCageNullGuardSize);
        EXPECT_LT(uint64_t{block} + size, kCageWindowEnd);
        EXPECT_GE(heap.Capacity(block), size);
        EXPECT_TRUE(heap.IsLive(block));
        // Zeroing is checked up to the capacity, which can exceed the request through rounding.
        EXPECT_TRUE(AllBytes(block, heap.Capacity(block), 0)) << size;
        Fill(block, heap.Capacity(block), 0xEE);
        blocks.push_back(block);
    }
    // Filling each block to its capacity left the others' headers intact.
    for (uint32_t block : blocks) EXPECT_EQ(heap.Free(block), KHeapResult::kOk);
    EXPECT_EQ(heap.Stats().liveBlocks, 0u);
    EXPECT_FALSE(heap.IsCorrupted());
}

TEST_F(HeapTest, ReusedBlocksAreZeroedAgain) {
    for (uint32_t size : {24u, 400u, 5000u}) {
        // This block stays live below the one under test, so that the freed one has no free
        // neighbour on that side.
        const uint32_t keep = heap.Allocate(size);
        const uint32_t block = heap.Allocate(size);
        const uint32_t fence = heap.Allocate(16);  // keeps a large block off the top
        Fill(block, size, 0xFF);
        ASSERT_EQ(heap.Free(block), KHeapResult::kOk);
        // Getting the same address back proves that the zeroes checked next were written over the
        // 0xFF bytes and don't come from untouched pages.
        EXPECT_EQ(heap.Allocate(size), block) << size;
        EXPECT_TRUE(AllBytes(block, heap.Capacity(block), 0)) << size;
        EXPECT_TRUE(heap.IsLive(keep) && heap.IsLive(fence));
    }
}

TEST_F(HeapTest, ReallocateKeepsContentAndZeroesAddedBytes) {
    struct Case {
        uint32_t from;
        uint32_t to;
        bool fenced;  // a live neighbour forces a move
    };
    const Case cases[] = {{20, 400, true},    {20, 400, false},   {600, 9000, true},
                          {600, 9000, false}, {9000, 100, false}, {100, 20, true}};
    for (const Case &c : cases) {
        // Each case starts with an empty heap, so no space freed by an earlier case can influence
        // where the block goes.
        ASSERT_TRUE(KCage::Reset());
        const uint32_t block = heap.Allocate(c.from);
        // The neighbour sits directly behind the block and blocks growth in place; without it the
        // block is the topmost one and can extend upward.
        if (c.fenced) heap.Allocate(8);
        Fill(block, c.from, 0x3C);
        uint32_t moved = 0;
        ASSERT_EQ(heap.Reallocate(block, c.to, moved), KHeapResult::kOk);
        ASSERT_NE(moved, 0u);
        // Only the smaller of both sizes survives: 20 to 400 keeps 20 bytes and must zero 380,
        // while 9000 to 100 keeps 100.
        const uint32_t kept = std::min(c.from, c.to);
        EXPECT_TRUE(AllBytes(moved, kept, 0x3C)) << c.from << "->" << c.to;
        if (c.to > c.from) {
            EXPECT_TRUE(AllBytes(moved + c.from, c.to - c.from, 0));
        }
        EXPECT_GE(heap.Capacity(moved), c.to);
        // Growing past a live neighbour needs a new place, and the old address must then be
        // refused. A fenced shrink isn't tied to either outcome.
        if (c.fenced && c.to > c.from) {
            EXPECT_NE(moved, block);
            EXPECT_FALSE(heap.IsLive(block));
        }
        if (!c.fenced) {
            EXPECT_EQ(moved, block);  // grown at the top or shrunk in place
        }
    }
    EXPECT_FALSE(heap.IsCorrupted());
}

TEST_F(HeapTest, ReallocateOfNullAllocatesAndToZeroFrees) {
    uint32_t block = 0;
    ASSERT_EQ(heap.Reallocate(0, 16, block), KHeapResult::kOk);
    ASSERT_NE(block, 0u);
    EXPECT_TRUE(AllBytes(block, 16, 0));
    // Starting at 1 shows that the call itself writes the 0.
    uint32_t result = 1;
    EXPECT_EQ(heap.Reallocate(block, 0, result), KHeapResult::kOk);
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(heap.IsLive(block));
    // Freeing null succeeds and does nothing, unlike freeing an unknown address.
    EXPECT_EQ(heap.Free(0), KHeapResult::kOk);
}

// With the 4-byte header and rounding to 8, 1000 takes 1008 bytes, 3000 takes 3008, and the grown
// 2000 takes 2008. The first two together have room for that and leave 2008 bytes over.
TEST_F(HeapTest, GrowsInPlaceIntoAFreeNeighbour) {
    const uint32_t block = heap.Allocate(1000);
    const uint32_t neighbour = heap.Allocate(3000);
    // This live block keeps the freed neighbour from being given back to the top of the heap.
    heap.Allocate(16);
    Fill(block, 1000, 0x11);
    Fill(neighbour, 3000, 0x22);
    ASSERT_EQ(heap.Free(neighbour), KHeapResult::kOk);
    uint32_t grown = 0;
    ASSERT_EQ(heap.Reallocate(block, 2000, grown), KHeapResult::kOk);
    EXPECT_EQ(grown, block);
    EXPECT_TRUE(AllBytes(block, 1000, 0x11));
    // These bytes held the neighbour's header and its 0x22 fill, so growing in place has to clear
    // them.
    EXPECT_TRUE(AllBytes(block + 1000, 1000, 0));
    // The rest of the neighbour is still free and serves a fitting request.
    EXPECT_EQ(heap.Allocate(900), block + 2008);
}

TEST_F(HeapTest, FreedLargeBlocksCoalesceAndReturnToTheTop) {
    const uint32_t top = heap.Stats().top;
    const uint32_t a = heap.Allocate(1000);
    const uint32_t b = heap.Allocate(1000);
    const uint32_t c = heap.Allocate(1000);
    const uint32_t d = heap.Allocate(1000);
    ASSERT_EQ(heap.Free(b), KHeapResult::kOk);
    ASSERT_EQ(heap.Free(c), KHeapResult::kOk);
    // b and c merged: a request for both fits where b was.
    const uint32_t both = heap.Allocate(2 * 1008 - 4);
    EXPECT_EQ(both, b);
    for (uint32_t block : {a, both, d}) ASSERT_EQ(heap.Free(block), KHeapResult::kOk);
    // Once the last live block is gone, all free space joins and the top falls back to where it
    // started.
    EXPECT_EQ(heap.Stats().top, top);
    EXPECT_EQ(heap.Stats().liveBytes, 0u);
}

TEST_F(HeapTest, DetectsDoubleFreeAndForeignBlocks) {
    const uint32_t small = heap.Allocate(24);
    const uint32_t large = heap.Allocate(4000);
    const uint32_t freed = heap.Allocate(24);
    const uint32_t placed = KCage::PlaceBlock(64);
    ASSERT_EQ(heap.Free(freed), KHeapResult::kOk);
    // The list mixes a freed block, addresses inside and just before live blocks, misaligned ones,
    // a placed block that isn't the heap's, an address in the null guard and ones beyond the top.
    // Each must be refused without a fault, even where no page is accessible.
    const uint32_t foreign[] = {freed,      small + 8,  small - 4, small + 1,  large + 8,  large - 8,           placed,
                                placed + 8, 0x12345678, 8,         0x7FFFFFF8, 0xFFFFFFF8, heap.Stats().top + 8};
    for (uint32_t block : foreign) {
        EXPECT_FALSE(heap.IsLive(block)) << block;
        EXPECT_EQ(heap.Free(block), KHeapResult::kNotLiveBlock) << block;
        uint32_t result = 1;
        EXPECT_EQ(heap.Reallocate(block, 100, result), KHeapResult::kNotLiveBlock) << block;
        // A failed reallocation writes 0 to its output, so a caller never finds a stale address
        // there.
        EXPECT_EQ(result, 0u);
    }
    // A bad address is the caller's mistake and doesn't stop the heap; only a damaged header does.
    EXPECT_FALSE(heap.IsCorrupted());
    EXPECT_EQ(heap.Stats().liveBlocks, 2u);
    EXPECT_EQ(heap.Free(small), KHeapResult::kOk);
    EXPECT_EQ(heap.Free(large), KHeapResult::kOk);
    EXPECT_EQ(heap.Free(large), KHeapResult::kNotLiveBlock);
    EXPECT_NE(HeapResultText(KHeapResult::kNotLiveBlock)[0], u'\0');
}

TEST_F(HeapTest, OverwrittenHeaderStopsTheHeapInsteadOfSpreading) {
    const uint32_t block = heap.Allocate(100);
    heap.Allocate(100);
    // The header is the word directly before the payload, and zero isn't a valid block size.
    std::memset(KCage::Host(block - kHeapHeaderSize), 0, 4);  // a program wrote over the header
    EXPECT_EQ(heap.Free(block), KHeapResult::kCorrupted);
    EXPECT_TRUE(heap.IsCorrupted());
    // Once corruption is found, allocation returns 0 until KCage::Reset starts the heap afresh.
    EXPECT_EQ(heap.Allocate(16), 0u);
    ASSERT_TRUE(KCage::Reset());
    EXPECT_FALSE(heap.IsCorrupted());
    EXPECT_NE(heap.Allocate(16), 0u);
}

// The small blocks a program's strings and objects use are taken from and put back on their
// exact-size lists inline; every pattern leaves what the general path leaves: the same blocks in
// the same order, counts and bytes, the same poison-mode blocks, and a damaged cached block or
// header is found as it was (the heap stops serving).
TEST_F(HeapTest, SmallBlocksCycleThroughTheirListsAsTheGeneralPathDoes) {
    struct KPattern {
        const char *Name;
        uint32_t Size;  // requested
        uint32_t Block;  // the block size it takes, header included
    };
    // The block size is the request plus a 4-byte header, rounded up to 8 and at least 16: 0 takes
    // 16, 18 makes 22 and takes 24, 508 takes exactly 512, and 509 makes 513 and takes 520.
    const KPattern patterns[] = {
        {"nothing", 0, 16}, {"an empty string", 18, 24}, {"one unit", 20, 24}, {"a 12-byte object", 12, 16},
        {"the largest exact size", 508, 512}, {"just past it", 509, 520},
    };
    for (const bool poison : {false, true}) {
        for (const KPattern &t : patterns) {
            SCOPED_TRACE(std::string(t.Name) + (poison ? " in poison mode" : ""));
            ASSERT_TRUE(KCage::Reset());
            heap.SetPoisonFreed(poison);
            // The third block stays live, which keeps the first two from going back to the top
            // when they are freed.
            const uint32_t a = heap.Allocate(t.Size), b = heap.Allocate(t.Size), c = heap.Allocate(t.Size);
            ASSERT_TRUE(a != 0 && b != 0 && c != 0);
            EXPECT_EQ(b - a, t.Block);
            EXPECT_EQ(heap.Stats().liveBlocks, 3u);
            EXPECT_EQ(heap.Stats().liveBytes, 3u * t.Block);
            Fill(a, t.Size, 0x5A);
            Fill(b, t.Size, 0x5A);
            EXPECT_EQ(heap.Free(a), KHeapResult::kOk);
            EXPECT_EQ(heap.Free(b), KHeapResult::kOk);
            // The second free must be recognised while the block is on its list, otherwise it
            // would be linked twice and served twice.
            EXPECT_EQ(heap.Free(b), KHeapResult::kNotLiveBlock);
            EXPECT_EQ(heap.Stats().liveBlocks, 1u);
            EXPECT_EQ(heap.Stats().liveBytes, uint64_t{t.Block});
            // A small block: last freed, first served. A larger one merged with its free
            // neighbour and is split again from the front. Zeroed again either way.
            const uint32_t top = heap.Stats().top;
            const bool small = t.Block <= kHeapSmallMaxBlockSize;
            EXPECT_EQ(heap.Allocate(t.Size), small ? b : a);
            EXPECT_EQ(heap.Allocate(t.Size), small ? a : b);
            EXPECT_TRUE(AllBytes(a, heap.Capacity(a), 0));
            EXPECT_TRUE(AllBytes(b, heap.Capacity(b), 0));
            // An unchanged top proves that both requests were met from freed space.
            EXPECT_EQ(heap.Stats().top, top);
            EXPECT_EQ(heap.Stats().liveBlocks, 3u);
            EXPECT_EQ(heap.Stats().poisonFaults, 0u);
            EXPECT_FALSE(heap.IsCorrupted());
        }
    }
    heap.SetPoisonFreed(false);
    // Damage that the lists find: the header or the link of a cached block, the header of a live
    // one; the heap then serves nothing more.
    struct KDamage {
        const char *Name;
        bool Cached;      // the damaged block is on its list (else live)
        // An unsigned -4 wraps when added to the payload address and so reaches the header before
        // it.
        uint32_t At;      // byte offset from the payload
        uint32_t Value;
        bool FreeFails;   // the damage shows at a free (else at an allocation)
        int Served;       // allocations served before the damage shows
    };
    // A cached block keeps the link to the next one in its first payload word. A bad link
    // therefore shows one step late: the first allocation serves the block itself, and the next
    // one follows the link out of the heap. A bad header shows as soon as the block is used.
    const KDamage damages[] = {
        {"a cached block's header", true, static_cast<uint32_t>(-4), 0, false, 0},
        {"a cached block's header with another size", true, static_cast<uint32_t>(-4), 32 | 1, false, 0},
        {"a cached block's link out of the heap", true, 0, 0x7FFFFFF4u, false, 1},
        {"a live block's header", false, static_cast<uint32_t>(-4), 0, true, 0},
        {"a live block's header with a large size", false, static_cast<uint32_t>(-4), 4096 | 1, true, 0},
    };
    for (const KDamage &t : damages) {
        SCOPED_TRACE(t.Name);
        ASSERT_TRUE(KCage::Reset());
        const uint32_t a = heap.Allocate(20);
        const uint32_t b = heap.Allocate(20);
        // Another live block on top, so that neither of the first two is the last one in the heap.
        heap.Allocate(20);
        if (t.Cached) {
            ASSERT_EQ(heap.Free(a), KHeapResult::kOk);
        }
        std::memcpy(KCage::Host(a + t.At), &t.Value, 4);
        if (t.FreeFails) {
            EXPECT_EQ(heap.Free(a), KHeapResult::kCorrupted);
        } else {
            for (int k = 0; k < t.Served; ++k) EXPECT_EQ(heap.Allocate(20), a);
            // Until the damaged word is read, the heap can't know of it and still reports itself
            // intact.
            EXPECT_FALSE(heap.IsCorrupted());
            EXPECT_EQ(heap.Allocate(20), 0u);
        }
        EXPECT_TRUE(heap.IsCorrupted());
        EXPECT_EQ(heap.Allocate(20), 0u);
        // Even an undamaged live block is refused now, since a stopped heap changes nothing more.
        EXPECT_EQ(heap.Free(b), KHeapResult::kCorrupted);
    }
}

TEST_F(HeapTest, ExhaustionReturnsZeroAndKeepsTheOldBlock) {
    EXPECT_EQ(heap.Allocate(kHeapMaxRequest + 1), 0u);
    EXPECT_EQ(heap.Allocate(0xFFFFFFFFu), 0u);
    LimitHeapTo(1 << 20);
    // The room is exactly 1 MiB, so a request of that size fails for want of space for its header.
    EXPECT_EQ(heap.Allocate(1 << 20), 0u);
    const uint32_t block = heap.Allocate(1000);
    Fill(block, 1000, 0x42);
    uint32_t result = 1;
    // 2 MiB can't fit into the room. The old block has to stay live with its content, because the
    // caller still holds its address.
    EXPECT_EQ(heap.Reallocate(block, 2 << 20, result), KHeapResult::kExhausted);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(heap.IsLive(block));
    EXPECT_TRUE(AllBytes(block, 1000, 0x42));
    std::vector<uint32_t> blocks;
    while (const uint32_t b = heap.Allocate(10000)) blocks.push_back(b);
    // Each block takes 10008 bytes, so about 104 fit into 1 MiB; 90 leaves a margin for the space
    // already taken.
    ASSERT_GT(blocks.size(), 90u);
    // A freed block serves again once the heap is full.
    ASSERT_EQ(heap.Free(blocks[10]), KHeapResult::kOk);
    // The freed block lies between live ones, so it is the one hole large enough.
    EXPECT_EQ(heap.Allocate(10000), blocks[10]);
    EXPECT_FALSE(heap.IsCorrupted());
}

// The heap is filled with 48-byte blocks that are then all freed onto their small list. No single
// one can hold 900000 bytes, so the request succeeds only if cached blocks are merged before the
// heap gives up.
TEST_F(HeapTest, CachedSmallBlocksServeLargeRequestsWhenTheHeapIsFull) {
    LimitHeapTo(1 << 20);
    std::vector<uint32_t> blocks;
    while (const uint32_t b = heap.Allocate(40)) blocks.push_back(b);
    for (uint32_t b : blocks) ASSERT_EQ(heap.Free(b), KHeapResult::kOk);
    const uint32_t large = heap.Allocate(900000);
    EXPECT_NE(large, 0u);
    EXPECT_TRUE(AllBytes(large, 900000, 0));
}

TEST_F(HeapTest, PoisonModeFillsFreedBlocksAndCountsWritesIntoThem) {
    heap.SetPoisonFreed(true);
    const uint32_t small = heap.Allocate(40);
    const uint32_t large = heap.Allocate(3000);
    heap.Allocate(16);
    ASSERT_EQ(heap.Free(small), KHeapResult::kOk);
    ASSERT_EQ(heap.Free(large), KHeapResult::kOk);
    // The first word of a freed small block holds its list link, so the check starts at offset 4;
    // for the large block it leaves out the first 8 bytes and the tail.
    EXPECT_TRUE(AllBytes(small + 4, 40, kHeapPoisonByte));
    EXPECT_TRUE(AllBytes(large + 8, 2980, kHeapPoisonByte));
    EXPECT_EQ(heap.Stats().poisonFaults, 0u);
    // Both writes land inside the poisoned range, beyond the list words at the front.
    KCage::Host(small)[20] = 1;  // a write through a dangling reference
    KCage::Host(large)[2000] = 1;
    EXPECT_EQ(heap.Allocate(40), small);
    EXPECT_EQ(heap.Allocate(3000), large);
    // The damage is counted when a block is handed out again, once for each of the two blocks. It
    // doesn't stop the heap, and the memory is still zeroed.
    EXPECT_EQ(heap.Stats().poisonFaults, 2u);
    EXPECT_TRUE(AllBytes(small, 40, 0));
}

TEST_F(HeapTest, ResetStartsAFreshHeap) {
    const uint32_t first = heap.Allocate(64);
    heap.Allocate(5000);
    // A block is left on a free list on purpose, as Reset has to forget the lists as well as the
    // live blocks.
    heap.Free(first);
    ASSERT_TRUE(KCage::Reset());
    const KHeapStats stats = heap.Stats();
    EXPECT_EQ(stats.liveBlocks, 0u);
    EXPECT_EQ(stats.liveBytes, 0u);
    EXPECT_FALSE(heap.IsLive(first));
    EXPECT_EQ(heap.Free(first), KHeapResult::kNotLiveBlock);
    // The first allocation after a reset gets the same address as before it.
    EXPECT_EQ(heap.Allocate(64), first);
}

// Random allocate/free/reallocate against a shadow model: every live block keeps its own fill,
// blocks never overlap, freed ones are refused, and the counts agree; with and without poison.
class HeapStressTest : public HeapTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeapStressTest, RandomOperationsAgreeWithAShadowModel) {
    heap.SetPoisonFreed(GetParam());
    struct Shadow {
        uint32_t size;
        uint8_t fill;
    };
    std::map<uint32_t, Shadow> live;
    // The fixed seed makes each run repeat the same operations, so a failing step can be
    // reproduced.
    std::mt19937 random(20240607);
    // About seven in ten sizes are below 120, two below 2000 and one below 70000, which mixes
    // listed small blocks with large ones that split and merge. Size 0 occurs too.
    auto pickSize = [&] {
        const uint32_t kind = random() % 10;
        if (kind < 7) return static_cast<uint32_t>(random() % 120);
        if (kind < 9) return static_cast<uint32_t>(random() % 2000);
        return static_cast<uint32_t>(random() % 70000);
    };
    // The map must not be empty, or the remainder would divide by zero; an empty map is sent to
    // the allocation branch below.
    auto pickLive = [&] {
        auto it = live.begin();
        std::advance(it, random() % live.size());
        return it;
    };
    uint8_t nextFill = 1;
    for (int step = 0; step < 12000; ++step) {
        const uint32_t op = random() % 10;
        if (op < 5 || live.empty()) {
            const uint32_t size = pickSize();
            const uint32_t block = heap.Allocate(size);
            ASSERT_NE(block, 0u);
            ASSERT_TRUE(AllBytes(block, size, 0));
            // Setting the lowest bit keeps the fill from being 0, even after the counter wraps, so
            // filled bytes can't be mistaken for freshly zeroed ones.
            const uint8_t fill = nextFill++ | 1;
            Fill(block, size, fill);
            // The insertion fails if the heap hands out an address that the model still counts as
            // live.
            ASSERT_TRUE(live.emplace(block, Shadow{size, fill}).second);
        } else if (op < 8) {
            const auto it = pickLive();
            ASSERT_TRUE(AllBytes(it->first, it->second.size, it->second.fill));
            ASSERT_EQ(heap.Free(it->first), KHeapResult::kOk);
            ASSERT_EQ(heap.Free(it->first), KHeapResult::kNotLiveBlock);
            live.erase(it);
        } else {
            const auto it = pickLive();
            // The entry is copied because it is erased before its size and fill are used again.
            const Shadow old = it->second;
            const uint32_t size = pickSize();
            uint32_t moved = 0;
            ASSERT_TRUE(AllBytes(it->first, old.size, old.fill));
            ASSERT_EQ(heap.Reallocate(it->first, size, moved), KHeapResult::kOk);
            // Erased before the new entry goes in: a block resized in place returns under the same
            // address, and the insertion would otherwise fail.
            live.erase(it);
            if (size == 0) {
                ASSERT_EQ(moved, 0u);
                // Reallocating to 0 freed the block, so nothing goes back into the model.
                continue;
            }
            ASSERT_TRUE(AllBytes(moved, std::min(size, old.size), old.fill));
            if (size > old.size) {
                ASSERT_TRUE(AllBytes(moved + old.size, size - old.size, 0));
            }
            // The fill is renewed over the whole new size, since added bytes are zero at this
            // point.
            Fill(moved, size, old.fill);
            ASSERT_TRUE(live.emplace(moved, Shadow{size, old.fill}).second);
        }
    }
    uint32_t end = 0;
    // The map is ordered by address, so comparing each start with the previous end is enough to
    // find an overlap.
    for (const auto &[block, shadow] : live) {
        ASSERT_GE(block, end) << "blocks overlap";
        ASSERT_TRUE(heap.IsLive(block));
        ASSERT_TRUE(AllBytes(block, shadow.size, shadow.fill));
        end = block + shadow.size;
    }
    EXPECT_EQ(heap.Stats().liveBlocks, live.size());
    // The test writes only to blocks it holds, so a fault here would mean that the heap itself
    // touched poisoned bytes.
    EXPECT_EQ(heap.Stats().poisonFaults, 0u);
    EXPECT_FALSE(heap.IsCorrupted());
    for (const auto &entry : live) ASSERT_EQ(heap.Free(entry.first), KHeapResult::kOk);
    EXPECT_EQ(heap.Stats().liveBytes, 0u);
}

// Runs the test with poison mode off and then on.
INSTANTIATE_TEST_SUITE_P(PoisonOffAndOn, HeapStressTest, ::testing::Bool());

}  // namespace
