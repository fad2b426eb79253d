// The cage: one aligned reservation, placed blocks below 2 GiB, pages handed out and given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "vm/Cage.h"
#include "vm/Heap.h"

namespace {

// The protection of the mapping that holds `address` ("rw-p", "---p"), "" when unmapped.
std::string ProtectionAt(const void *address) {
    const auto target = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string perms;
        fields >> range >> perms;
        const size_t dash = range.find('-');
        const uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (target >= from && target < to) return perms;
    }
    return "";
}

bool Accessible(uint32_t offset) { return ProtectionAt(KCage::Host(offset)).rfind("rw", 0) == 0; }

bool AllZero(uint32_t offset, uint32_t size) {
    const uint8_t *p = KCage::Host(offset);
    for (uint32_t i = 0; i < size; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

class CageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(KCage::Reset()); }
    void TearDown() override { KCage::Reset(); }
};

TEST_F(CageTest, ReservesOneAlignedRegionOncePerProcess) {
    uint8_t *base = KCage::Base();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % kCageAlignment, 0u);
    // The whole reservation is there, and none of it is accessible before use.
    EXPECT_EQ(ProtectionAt(base), "---p");
    EXPECT_EQ(ProtectionAt(base + kCageReservedSize - 1), "---p");
    EXPECT_FALSE(Accessible(kCageWindowEnd));
    ASSERT_TRUE(KCage::Reset());
    EXPECT_EQ(KCage::Base(), base);
}

TEST_F(CageTest, TranslatesOffsetsAndHostAddresses) {
    EXPECT_EQ(KCage::Host(0x12345678u), KCage::Base() + 0x12345678u);
    EXPECT_EQ(KCage::Offset(KCage::Base() + 0x7FFFFFF0u), 0x7FFFFFF0u);
}

TEST_F(CageTest, PlacedBlocksAreZeroedWritableAndSeparatedByGaps) {
    const uint32_t image = KCage::PlaceBlock(100000);
    const uint32_t stack = KCage::PlaceBlock(10504);
    ASSERT_NE(image, 0u);
    ASSERT_NE(stack, 0u);
    for (uint32_t block : {image, stack}) {
        EXPECT_EQ(block % kCageGranule, 0u);
        EXPECT_GE(block, kCageNullGuardSize);
        EXPECT_LT(block, kCageWindowEnd);
    }
    EXPECT_TRUE(AllZero(image, 100000));
    EXPECT_TRUE(AllZero(stack, 10504));
    std::memset(KCage::Host(image), 0x5A, 100000);
    std::memset(KCage::Host(stack), 0xA5, 10504);
    // Each block ends below an unmapped gap, so running off its end faults.
    EXPECT_GE(image, stack + 10504 + kCageGapSize);
    EXPECT_FALSE(Accessible(stack + 65536));
    EXPECT_FALSE(Accessible(image + 131072));
    EXPECT_TRUE(Accessible(image + 131071));
}

TEST_F(CageTest, PlacementFailsWhenTheWindowHasNoRoom) {
    EXPECT_EQ(KCage::PlaceBlock(kCageWindowEnd), 0u);
    EXPECT_EQ(KCage::PlaceBlock(0xFFFFFFFFu), 0u);
    // Address space only: nothing of this block is touched.
    const uint32_t big = KCage::PlaceBlock(kCageWindowEnd / 2);
    ASSERT_NE(big, 0u);
    EXPECT_EQ(KCage::PlaceBlock(kCageWindowEnd / 2), 0u);
    EXPECT_NE(KCage::PlaceBlock(4096), 0u);
}

TEST_F(CageTest, NullGuardNeverBecomesAccessible) {
    ASSERT_NE(KCage::Heap().Allocate(16), 0u);
    ASSERT_NE(KCage::PlaceBlock(16), 0u);
    EXPECT_FALSE(Accessible(0));
    EXPECT_FALSE(Accessible(kCageNullGuardSize - 1));
    EXPECT_TRUE(Accessible(kCageNullGuardSize));
}

TEST_F(CageTest, HeapStaysBelowThePlacedBlocks) {
    // Leave the heap about 1 MiB between the null guard and the placed block.
    const uint32_t room = 1 << 20;
    const uint32_t placed = KCage::PlaceBlock(kCageWindowEnd - kCageNullGuardSize - room - 2 * kCageGapSize);
    ASSERT_NE(placed, 0u);
    KHeap &heap = KCage::Heap();
    uint32_t count = 0;
    uint32_t highest = 0;
    while (const uint32_t block = heap.Allocate(4000)) {
        highest = std::max(highest, block + 4000);
        ++count;
    }
    EXPECT_GT(count, 200u);
    EXPECT_LE(highest + kCageGapSize, placed);
    EXPECT_EQ(KCage::PlaceBlock(16), 0u);  // the heap owns what is left
}

TEST_F(CageTest, ResetGivesPagesBackAndForgetsPlacements) {
    const uint32_t placed = KCage::PlaceBlock(8192);
    const uint32_t block = KCage::Heap().Allocate(8192);
    ASSERT_NE(placed, 0u);
    ASSERT_NE(block, 0u);
    std::memset(KCage::Host(placed), 0x77, 8192);
    std::memset(KCage::Host(block), 0x77, 8192);
    ASSERT_TRUE(KCage::Reset());
    EXPECT_FALSE(Accessible(placed));
    EXPECT_FALSE(Accessible(block));
    EXPECT_EQ(KCage::Heap().Stats().liveBlocks, 0u);
    // The same places come back, reading as zero.
    EXPECT_EQ(KCage::PlaceBlock(8192), placed);
    EXPECT_EQ(KCage::Heap().Allocate(8192), block);
    EXPECT_TRUE(AllZero(placed, 8192));
    EXPECT_TRUE(AllZero(block, 8192));
}

}  // namespace
