#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Kowners.h"
#include "core/Kstorage.h"

namespace {

// Expand keeps every byte written before and gives zeroed bytes at the old end; the block is
// reallocated only a few times over many small appends.
TEST(StorageTest, ExpandKeepsTheBytesHeld) {
    KMemStorage storage;
    uint8_t *end = storage.Expand(1);
    EXPECT_EQ(end, storage.Block());
    EXPECT_EQ(storage.Size(), 1u);
    *end = 1;
    int growths = 0;
    for (uint32_t k = 1; k < 100000; ++k) {
        const uint32_t before = storage.Capacity();
        uint8_t *at = storage.Expand(1);
        ASSERT_EQ(at - storage.Block(), k);
        ASSERT_EQ(*at, 0);
        *at = uint8_t(k * 7 + 1);
        growths += storage.Capacity() != before;
    }
    EXPECT_LE(growths, 20);
    EXPECT_EQ(storage.Size(), 100000u);
    EXPECT_GE(storage.Capacity(), storage.Size());
    for (uint32_t k = 0; k < 100000; ++k) ASSERT_EQ(storage.Block()[k], uint8_t(k * 7 + 1));
}

TEST(StorageTest, AllocateWithAndWithoutStep) {
    KMemStorage storage;
    storage.Allocate(10000, true);
    EXPECT_GE(storage.Capacity(), 10000u);
    std::memset(storage.Expand(20), 0x5A, 20);
    storage.Allocate(20, false);  // shrinks to the bytes in use
    EXPECT_EQ(storage.Capacity(), 20u);
    EXPECT_EQ(storage.Block()[19], 0x5A);
    try {
        storage.Allocate(19, false);
        FAIL() << "no error";
    } catch (const EKListError &error) {
        EXPECT_STREQ(error.what(), "Invalid allocate size");
    }
    EXPECT_EQ(storage.Capacity(), 20u);
}

// A storage that grows large moves once into reserved address space and then grows in place: the
// bytes held survive the move, every growth past a commit unit and a shrink; fresh bytes are zero.
TEST(StorageTest, LargeStorageGrowsInPlaceKeepingItsBytes) {
    KMemStorage storage;
    const uint32_t piece = 3000001;  // odd: appends straddle every unit boundary
    std::vector<uint8_t> expected;
    uint8_t *movedFrom = nullptr;
    for (int k = 0; expected.size() < KMemStorage::GrowInPlaceFrom + 3 * piece; ++k) {
        uint8_t *at = storage.Expand(piece);
        for (uint32_t b = 0; b < piece; b += 4099) ASSERT_EQ(at[b], 0) << k;
        ASSERT_EQ(at[piece - 1], 0) << k;
        std::memset(at, 13 * k + 5, piece);
        expected.resize(expected.size() + piece, uint8_t(13 * k + 5));
        if (storage.GrowsInPlace() && movedFrom == nullptr) movedFrom = storage.Block();
    }
    ASSERT_TRUE(storage.GrowsInPlace());
    EXPECT_EQ(storage.Block(), movedFrom);  // no move once in place
    storage.Allocate(storage.Size() + 5000000, false);  // past the next units at once
    EXPECT_EQ(storage.Block(), movedFrom);
    const uint32_t held = storage.Size();
    storage.Allocate(held, false);  // shrinks to the bytes in use
    EXPECT_EQ(storage.Capacity(), held);
    std::memset(storage.Expand(7), 0x77, 7);
    expected.resize(held + 7, 0x77);
    ASSERT_EQ(storage.Size(), expected.size());
    EXPECT_EQ(std::memcmp(storage.Block(), expected.data(), expected.size()), 0);
    try {
        storage.Allocate(held, false);
        FAIL() << "no error";
    } catch (const EKListError &error) {
        EXPECT_STREQ(error.what(), "Invalid allocate size");
    }
    try {
        storage.Expand(UINT32_MAX - KMemStorage::Step);
        FAIL() << "no error";
    } catch (const EKListError &) {
        FAIL() << "not a list error";
    } catch (const KException &error) {
        EXPECT_STREQ(error.what(), "Недостаточно оперативной памяти");
    }
    EXPECT_EQ(storage.Size(), held + 7);
}

// An item with pointers, as the parsed sequences hold.
struct Item {
    void *pointer;
    int32_t value;
};

using Records = KMemStorageUnidirect<Item>;

TEST(StorageTest, RecordsAreEightAligned) {
    Records records;
    const uint32_t itemBytes = Records::HeaderSize + uint32_t(Records::RoundUp(sizeof(Item)));
    Item *first = records.Add(sizeof(Item));
    EXPECT_GE(records.Capacity(), itemBytes);
    EXPECT_EQ(records.Last(), first);
    std::vector<uint32_t> sizes = {1, 13, 24, sizeof(Item)};
    for (uint32_t size : sizes) {
        Item *item = records.Add(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % 8, 0u);
        EXPECT_EQ(records.Last(), item);
    }
    std::vector<int32_t> read;
    for (Item *item = records.First(); item != nullptr; item = records.Next(item))
        read.push_back(Records::ItemSize(item));
    EXPECT_EQ(read, (std::vector<int32_t>{int32_t(sizeof(Item)), 1, 13, 24, int32_t(sizeof(Item))}));
}

TEST(StorageTest, LastOfEmptyRecordsIsOutOfStorage) {
    Records records;
    try {
        records.Last();
        FAIL() << "no error";
    } catch (const EKListError &) {
        FAIL() << "not a list error";
    } catch (const KException &error) {
        EXPECT_STREQ(error.what(), "Out of storage");
    }
}

TEST(StorageTest, AssignRoundTripsRecords) {
    static int targets[100];
    Records source;
    for (int k = 0; k < 100; ++k) {  // several growths
        Item *item = source.Add(sizeof(Item));
        item->pointer = &targets[k];
        item->value = k;
    }
    Records target;
    target.Add(3);
    target.Assign(source);
    int k = 0;
    for (Item *a = source.First(), *b = target.First(); a != nullptr || b != nullptr;
         a = source.Next(a), b = target.Next(b), ++k) {
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(b->value, k);
        EXPECT_EQ(b->pointer, a->pointer);
    }
    EXPECT_EQ(k, 100);
    EXPECT_EQ(target.Last()->value, 99);
    EXPECT_EQ(target.UsedBytes(), source.UsedBytes());

    target.Assign(target);  // onto itself: unchanged
    EXPECT_EQ(target.Last()->value, 99);

    Records empty;
    target.Assign(empty);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.First(), nullptr);
}

TEST(StorageTest, InsertFirstMovesTheRecordsUp) {
    Records records;
    records.InsertFirst(sizeof(Item))->value = 1;  // into an empty storage
    for (int k = 2; k <= 80; ++k) records.Add(k % 2 == 0 ? 40 : sizeof(Item))->value = k;  // beyond one step
    Item *front = records.InsertFirst(24);
    EXPECT_EQ(front, records.First());
    EXPECT_EQ(Records::ItemSize(front), 24);
    EXPECT_EQ(front->pointer, nullptr);
    front->value = 0;
    std::vector<int32_t> values;
    for (Item *item = records.First(); item != nullptr; item = records.Next(item)) values.push_back(item->value);
    ASSERT_EQ(values.size(), 81u);
    for (int k = 0; k <= 80; ++k) EXPECT_EQ(values[size_t(k)], k);
    EXPECT_EQ(records.Last()->value, 80);
    EXPECT_EQ(Records::ItemSize(records.Last()), 40);
}

// Front insertions that outgrow the block keep the last record: its place is taken before the
// block moves.
TEST(StorageTest, InsertFirstThatGrowsTheBlockKeepsTheLastRecord) {
    Records records;
    records.Add(sizeof(Item))->value = 7;
    for (int k = 0; k < 100; ++k) {
        records.InsertFirst(40)->value = k;
        ASSERT_EQ(records.Last()->value, 7) << "after " << k + 1 << " insertions";
    }
    int count = 0;
    for (Item *item = records.First(); item != nullptr; item = records.Next(item)) ++count;
    EXPECT_EQ(count, 101);
}

// Reserve allocates a whole typical size at once; ShrinkToFit gives back the rest and keeps every
// record with its contents, order and last record, and the storage still grows after it.
TEST(StorageTest, ReserveAndShrinkToFitKeepTheRecords) {
    Records records;
    records.Reserve(512);
    EXPECT_GE(records.Capacity(), 512u);
    records.ShrinkToFit();  // nothing held: nothing kept
    EXPECT_EQ(records.Capacity(), 0u);
    EXPECT_TRUE(records.IsEmpty());
    records.Reserve(512);
    for (int k = 0; k < 5; ++k) records.Add(k % 2 == 0 ? 40 : sizeof(Item))->value = k;
    records.ShrinkToFit();
    EXPECT_EQ(records.Capacity(), records.UsedBytes());
    records.ShrinkToFit();  // already fitting
    EXPECT_EQ(records.Capacity(), records.UsedBytes());
    EXPECT_EQ(records.Last()->value, 4);
    for (int k = 5; k < 40; ++k) records.Add(sizeof(Item))->value = k;
    std::vector<int32_t> values;
    for (Item *item = records.First(); item != nullptr; item = records.Next(item)) values.push_back(item->value);
    ASSERT_EQ(values.size(), 40u);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(values[size_t(k)], k);
    EXPECT_EQ(Records::ItemSize(records.First()), 40);
}

struct Counted {
    static inline int deleted = 0;
    ~Counted() { ++deleted; }
};

TEST(OwnerTest, OnlyThePtrOwnerDeletes) {
    Counted::deleted = 0;
    Counted object;
    { KObjectOwner<Counted *> borrowed(&object); }
    EXPECT_EQ(Counted::deleted, 0);
    { KObjectPtrOwner<Counted *> none; }
    EXPECT_EQ(Counted::deleted, 0);
    { KObjectPtrOwner<Counted *> owned(new Counted); }
    EXPECT_EQ(Counted::deleted, 1);
    Counted *kept;
    {
        KObjectPtrOwner<Counted *> owned(new Counted);
        kept = owned.Release();
    }
    EXPECT_EQ(Counted::deleted, 1);
    delete kept;
    { KMemOwner block(std::malloc(16)); }  // freed (checked by the sanitizer build)
}

}  // namespace
