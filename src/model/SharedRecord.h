// KSharedRecord: one record shared by every copy of the list entry that carries it.
//
// A class holds a copy of every member entry it inherits. What the declaration alone decides (the
// name, the type, the range, ...) is the same in all of them, so the copies share one counted record
// and carry only what each class changes. Copies keep the record alive whatever order the classes
// holding them go in. The model is used by one thread, so the count is a plain one.
//
// The record is made when the entry being declared first reaches it through a non-const access;
// a const read of an entry that has none sees an empty record.
#pragma once

#include <utility>

template <class Record> class KSharedRecord {
public:
    KSharedRecord() noexcept = default;
    KSharedRecord(const KSharedRecord &other) noexcept : block(other.block) { Retain(block); }
    KSharedRecord(KSharedRecord &&other) noexcept : block(std::exchange(other.block, nullptr)) {}
    ~KSharedRecord() { Drop(block); }

    KSharedRecord &operator=(const KSharedRecord &other) noexcept {
        Retain(other.block);
        Drop(std::exchange(block, other.block));
        return *this;
    }
    KSharedRecord &operator=(KSharedRecord &&other) noexcept {
        std::swap(block, other.block);
        return *this;
    }

    const Record &operator*() const noexcept { return block != nullptr ? block->Value : Empty(); }
    const Record *operator->() const noexcept { return &**this; }
    Record &operator*() { return Made(); }
    Record *operator->() { return &Made(); }

    // Whether a record has been made.
    bool Holds() const noexcept { return block != nullptr; }
    // Whether `other` holds the same record (both none counts as the same).
    bool SameAs(const KSharedRecord &other) const noexcept { return block == other.block; }

private:
    struct Block {
        Record Value;
        long Holders;
    };
    static const Record &Empty() noexcept {
        static const Record empty{};
        return empty;
    }
    Record &Made() {
        if (block == nullptr) block = new Block{Record{}, 1};
        return block->Value;
    }
    static void Retain(Block *shared) noexcept {
        if (shared != nullptr) ++shared->Holders;
    }
    static void Drop(Block *shared) noexcept {
        if (shared != nullptr && --shared->Holders == 0) delete shared;
    }

    Block *block = nullptr;
};
