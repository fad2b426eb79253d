// Raw byte storages: KMemStorage, a growable block of bytes (base of the code buffer, the RTTI image
// and the debug records), and KMemStorageUnidirect, an append-only sequence of variable-size
// records. Both grow geometrically (to at least twice their capacity) from a start of what the first
// bytes need, so many small appends copy each byte a bounded number of times; a failed allocation
// throws the out-of-memory KException. A KMemStorage that grows large moves once into address space
// reserved for its whole 4 GiB and from then on grows in place: no copy, no fresh block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KStorageDetail {
// realloc; 0 bytes frees the block and gives null; a failed allocation or more than 32 bits of
// bytes throws the out-of-memory KException.
uint8_t *Reallocate(uint8_t *block, uint64_t bytes);
void Free(void *block) noexcept;
[[noreturn]] void ThrowOutOfMemory();
[[noreturn]] void ThrowOutOfStorage();

// The capacity a storage of `capacity` bytes grows to when it must hold `needed` bytes: the larger
// of needed and twice the capacity (at least `least`), within 32 bits.
inline uint64_t GrownCapacity(uint64_t capacity, uint64_t needed, uint64_t least = 0) {
    uint64_t wanted = capacity * 2 > needed ? capacity * 2 : needed;
    if (wanted < least) wanted = least;
    return wanted > UINT32_MAX && needed <= UINT32_MAX ? UINT32_MAX : wanted;
}
}  // namespace KStorageDetail

class KMemStorage {
public:
    // Bytes kept free below 4 GiB by Expand, as a bound on the size.
    static constexpr uint32_t Step = 500;
    // The fewest bytes a growing storage allocates.
    static constexpr uint32_t MinGrowth = 64;
    // The capacity from which a storage grows in place (when the system gives it the address space;
    // otherwise it stays on the heap): a storage of a few megabytes keeps reusing the heap's free
    // memory, a larger one would be copied again at each doubling.
    static constexpr uint32_t GrowInPlaceFrom = uint32_t(8) << 20;

    KMemStorage() noexcept = default;
    KMemStorage(const KMemStorage &) = delete;
    KMemStorage &operator=(const KMemStorage &) = delete;
    ~KMemStorage() { Release(); }

    // withStep and a capacity below n: the block grows geometrically to at least n bytes. Otherwise
    // the block becomes exactly n bytes; n below the size throws EKListError "Invalid allocate size".
    void Allocate(uint32_t n, bool withStep);

    // Adds n bytes (zeroed) to the end, growing the block geometrically when it is short; returns
    // where they begin.
    uint8_t *Expand(uint32_t n);

    uint8_t *Block() noexcept { return block; }
    const uint8_t *Block() const noexcept { return block; }
    uint32_t Size() const noexcept { return size; }
    uint32_t Capacity() const noexcept { return capacity; }
    // Whether the block lies in reserved address space, where it grows without moving.
    bool GrowsInPlace() const noexcept { return reserved; }

protected:
    // For a storage that moves its block itself (room in front of it): the block stays on the heap.
    struct KHeapOnly {};
    explicit KMemStorage(KHeapOnly) noexcept : mayReserve(false) {}

    uint8_t *block = nullptr;
    uint32_t size = 0;      // bytes in use
    uint32_t capacity = 0;  // bytes allocated

private:
    // Makes the capacity `bytes`, keeping the bytes held.
    void SetCapacity(uint64_t bytes);
    bool MoveIntoReservation(uint64_t bytes);
    void CommitInReservation(uint64_t bytes);
    void Release() noexcept;

    uint64_t committed = 0;  // bytes of the reservation open to access
    uint64_t zeroFrom = 0;   // in a reservation, the bytes from here on were never held since opened
    bool reserved = false;   // the block is the start of a reservation
    bool mayReserve = true;
};

// Records {header, item bytes} one after the other, only ever appended. The header is 8 bytes
// (the item's byte count as a signed 32-bit number, then 4 zero bytes) and each item takes its size
// rounded up to 8, so every item is 8-aligned. `last` points to the header of the last record.
template <class T> class KMemStorageUnidirect {
public:
    static constexpr uint32_t HeaderSize = 8;
    static constexpr uint32_t RecordAlignment = 8;
    static_assert(alignof(T) <= RecordAlignment, "items are 8-aligned");

    static constexpr uint64_t RoundUp(uint64_t n) { return (n + RecordAlignment - 1) & ~uint64_t(RecordAlignment - 1); }

    KMemStorageUnidirect() noexcept = default;
    KMemStorageUnidirect(const KMemStorageUnidirect &) = delete;
    KMemStorageUnidirect &operator=(const KMemStorageUnidirect &) = delete;
    ~KMemStorageUnidirect() { KStorageDetail::Free(block); }

    // Appends a record for an item of itemSize bytes (zeroed) and returns the item's place.
    T *Add(uint32_t itemSize) {
        const uint64_t used = UsedBytes();
        const uint64_t needed = used + HeaderSize + RoundUp(itemSize);
        if (itemSize > uint32_t(INT32_MAX)) KStorageDetail::ThrowOutOfMemory();
        if (needed > capacity) Grow(needed);
        uint8_t *record = block + used;
        std::memset(record, 0, size_t(needed - used));
        const int32_t size = int32_t(itemSize);
        std::memcpy(record, &size, sizeof size);
        last = record;
        return ItemOf(record);
    }

    // Inserts a record for an item of itemSize bytes (zeroed) before the first one and returns the
    // item's place; the records already held move up, keeping their contents and order.
    T *InsertFirst(uint32_t itemSize) {
        const uint64_t used = UsedBytes();
        const uint64_t record = HeaderSize + RoundUp(itemSize);
        if (itemSize > uint32_t(INT32_MAX) || used + record > uint64_t(UINT32_MAX) - KMemStorage::Step)
            KStorageDetail::ThrowOutOfMemory();
        // Where the last record will be, taken before a reallocation moves the block under `last`.
        const uint64_t lastOffset = last == nullptr ? 0 : uint64_t(last - block) + record;
        if (used + record > capacity) Grow(used + record);
        std::memmove(block + record, block, size_t(used));
        std::memset(block, 0, size_t(record));
        const int32_t size = int32_t(itemSize);
        std::memcpy(block, &size, sizeof size);
        last = block + lastOffset;
        return ItemOf(block);
    }

    // The last item; an empty storage throws KException "Out of storage".
    T *Last() {
        if (last == nullptr) KStorageDetail::ThrowOutOfStorage();
        return ItemOf(last);
    }

    // The first item, or null when there is none.
    T *First() noexcept { return last == nullptr ? nullptr : ItemOf(block); }
    // The item after `item`, or null after the last one.
    T *Next(const T *item) noexcept {
        const uint8_t *record = RecordOf(item);
        if (record == last) return nullptr;
        return ItemOf(block + (record - block) + RecordBytes(record));
    }
    const T *First() const noexcept { return const_cast<KMemStorageUnidirect *>(this)->First(); }
    const T *Next(const T *item) const noexcept { return const_cast<KMemStorageUnidirect *>(this)->Next(item); }
    // The byte count the item was added with.
    static int32_t ItemSize(const T *item) noexcept { return SizeField(RecordOf(item)); }

    bool IsEmpty() const noexcept { return last == nullptr; }
    // Forgets every record; the block stays allocated for the next ones.
    void Clear() noexcept { last = nullptr; }
    uint32_t Capacity() const noexcept { return capacity; }
    // Bytes occupied by the records.
    uint32_t UsedBytes() const noexcept { return last == nullptr ? 0 : uint32_t((last - block) + RecordBytes(last)); }

    // Makes room for records of `bytes` bytes in all when the capacity is below it, so a sequence
    // of a known typical size is allocated once instead of in doubling steps.
    void Reserve(uint32_t bytes) {
        if (bytes > capacity) Grow(bytes);
    }

    // Gives back the capacity beyond the records held (all of it when there is none); the records
    // keep their contents and order.
    void ShrinkToFit() {
        const uint32_t used = UsedBytes();
        if (used == capacity) return;
        const uint64_t lastOffset = last == nullptr ? 0 : uint64_t(last - block);
        block = KStorageDetail::Reallocate(block, used);
        capacity = used;
        if (last != nullptr) last = block + lastOffset;
    }

    // Makes this storage a copy of `other`, record by record.
    void Assign(const KMemStorageUnidirect &other) {
        if (&other == this) return;
        last = nullptr;
        if (other.last == nullptr || other.capacity == 0) return;
        const uint32_t used = other.UsedBytes();
        if (capacity < used) {
            block = KStorageDetail::Reallocate(block, used);
            capacity = used;
        }
        std::memcpy(block, other.block, used);
        last = block + (other.last - other.block);
    }

private:
    // Grows the block to hold `needed` bytes, keeping `last` on the same record.
    void Grow(uint64_t needed) {
        const uint64_t lastOffset = last == nullptr ? 0 : uint64_t(last - block);
        const uint64_t grown = KStorageDetail::GrownCapacity(capacity, needed);
        block = KStorageDetail::Reallocate(block, grown);
        capacity = uint32_t(grown);
        if (last != nullptr) last = block + lastOffset;
    }

    static int32_t SizeField(const uint8_t *record) noexcept {
        int32_t size;
        std::memcpy(&size, record, sizeof size);
        return size;
    }
    static uint64_t RecordBytes(const uint8_t *record) noexcept {
        return HeaderSize + RoundUp(uint32_t(SizeField(record)));
    }
    static T *ItemOf(uint8_t *record) noexcept { return reinterpret_cast<T *>(record + HeaderSize); }
    static const uint8_t *RecordOf(const T *item) noexcept {
        return reinterpret_cast<const uint8_t *>(item) - HeaderSize;
    }

    uint8_t *block = nullptr;
    uint8_t *last = nullptr;  // header of the last record; null while there is none
    uint32_t capacity = 0;
};
