#include "codegen/code/RtStackWind.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "codegen/code/PositionList.h"
#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "core/Kstorage.h"
#include "vm/VmMemory.h"

namespace {

constexpr int MinGrowth = 4;  // the fewest places a growing side gets, as in a plain list

void MovePlaces(KRtStackWindItem *to, const KRtStackWindItem *from, int n) noexcept {
    if (n > 0) std::memmove(static_cast<void *>(to), static_cast<const void *>(from), size_t(n) * sizeof *to);
}

}  // namespace

KRtStackWind::~KRtStackWind() {
    if (records != nullptr) KListDetail::Free(records - front);
}

KRtStackWindItem KRtStackWind::operator[](int i) const {
    if (i < 0 || i >= count) KListDetail::ThrowIndexError(i, count);
    return At(i);
}

void KRtStackWind::Clear() noexcept {
    // The places in front of the records join those behind them; positions start from 0 again.
    if (records != nullptr) {
        records -= front;
        back += front + count;
    }
    front = 0;
    count = 0;
    base = 0;
}

int KRtStackWind::FindIndex(int32_t p) const noexcept {
    return KPositionList::FindIndex(count, [this](int index) { return At(index).Position; }, p);
}

void KRtStackWind::ShiftFrom(int index, int32_t n) noexcept {
    // The records in front of `index` keep their positions when the base moves by n and they move
    // back by n; whichever side is shorter changes.
    const uint32_t by = uint32_t(n);
    KRtStackWindItem *first = records, *last = records + index;
    if (index < count - index) {
        base += by;
        for (KRtStackWindItem *record = first; record < last; ++record)
            record->Position = int32_t(uint32_t(record->Position) - by);
    } else {
        for (KRtStackWindItem *record = last; record < records + count; ++record)
            record->Position = int32_t(uint32_t(record->Position) + by);
    }
}

void KRtStackWind::Relayout(long long newFront, long long newBack) {
    // The block grows in place where the allocator can; the records then move up to their new
    // front. The front never shrinks here.
    const long long places = newFront + count + newBack;
    if (places > INT_MAX || newFront < front)
        KListDetail::Throw(u"Set invalid list capacity ", places, u" (<", count, u")");
    void *old = records != nullptr ? static_cast<void *>(records - front) : nullptr;
    auto *block = static_cast<KRtStackWindItem *>(KListDetail::Reallocate(old, size_t(places) * sizeof(KRtStackWindItem)));
    MovePlaces(block + newFront, block + front, count);
    records = block + newFront;
    front = int(newFront);
    back = int(newBack);
}

void KRtStackWind::MoveRoomToFront(int newFront) noexcept {
    KRtStackWindItem *block = records - front;
    MovePlaces(block + newFront, records, count);
    back -= newFront - front;
    records = block + newFront;
    front = newFront;
}

void KRtStackWind::OpenPlaces(int index, int k) {
    if (k <= 0) return;
    if (index < count - index) {
        // In the first half: the records in front of `index` move down into the room in front.
        // Room for half the records again (at least k): the next growth comes after as many
        // insertions as that, so each record moves a bounded number of times.
        if (front < k) {
            const long long wanted = std::max<long long>({MinGrowth, k, (count + 1LL) / 2 + k});
            // A wind that is cleared and refilled (one per routine) has its room behind the records:
            // that room moves to the front instead of the block growing again.
            if (front + (long long)back >= wanted)
                MoveRoomToFront(int(wanted));
            else
                Relayout(wanted, back);
        }
        MovePlaces(records - k, records, index);
        records -= k;
        front -= k;
    } else {
        if (back < k) {
            const long long grown = std::max<long long>({2LL * (count + back), (long long)count + k, MinGrowth});
            Relayout(front, grown - count);
        }
        MovePlaces(records + index + k, records + index, count - index);
        back -= k;
    }
    count += k;
}

void KRtStackWind::ShiftPositions(int32_t p, int32_t n) { ShiftFrom(FindIndex(p), n); }

void KRtStackWind::InsertMark(int32_t p) {
    const int index = FindIndex(p);
    OpenPlaces(index, 1);
    Put(index, {p, 0, KRtStackWindItem::NoRoute, 0});
}

void KRtStackWind::InsertRecord(KRtStackWindItem record, int32_t n) {
    // Marks at p stay in front of the new instruction; the records of what was at p go behind it.
    // Behind the last record that is below p or a mark at p: the records below p end at FindIndex,
    // and only the few records at p are looked at one by one, from the last of them.
    const int32_t p = record.Position;
    const int first = FindIndex(p);
    int index = first;
    while (index < count && At(index).Position == p) ++index;
    while (index > first && !records[index - 1].IsMark()) --index;
    OpenPlaces(index, 1);
    Put(index, record);
    ShiftFrom(index + 1, n);
}

void KRtStackWind::InsertDelta(int32_t p, int32_t delta, int32_t n) {
    InsertRecord({p, delta, KRtStackWindItem::NoRoute, 0}, n);
}

void KRtStackWind::InsertRoute(int32_t p, int32_t delta, int32_t n, int32_t routeOffset) {
    InsertRecord({p, delta, routeOffset, 0}, n);
}

void KRtStackWind::InsertList(int32_t p, const KRtStackWind &source, int32_t n) {
    if (&source == this) throw EKUnexpectedExecutionPoint();
    const int index = FindIndex(p);
    const int added = source.count;
    OpenPlaces(index, added);
    for (int k = 0; k < added; ++k) {
        KRtStackWindItem record = source.At(k);
        record.Position = KPositionList::Moved(record.Position, p);
        Put(index + k, record);
    }
    ShiftFrom(index + added, n);
}

void KRtStackWind::AppendShifted(const KRtStackWind &source, int32_t shift) {
    if (&source == this) throw EKUnexpectedExecutionPoint();
    const int index = count;
    OpenPlaces(index, source.count);
    for (int k = 0; k < source.count; ++k) {
        KRtStackWindItem record = source.At(k);
        record.Position = KPositionList::Moved(record.Position, shift);
        Put(index + k, record);
    }
}

void KRtStackWind::Append(int32_t position, int32_t delta, int32_t routeOffset) {
    OpenPlaces(count, 1);
    Put(count - 1, {position, delta, routeOffset, 0});
}

bool KRtStackWind::MoveMarks(int32_t from, int32_t to) noexcept {
    bool moved = false;
    for (int index = FindIndex(from); index < count && At(index).Position == from && records[index].IsMark(); ++index) {
        Put(index, {to, 0, KRtStackWindItem::NoRoute, records[index].Flag});
        moved = true;
    }
    return moved;
}

namespace {

// The record whose code a route taken at `routed` (stack level `level`, depth `depth` after its
// own delta) lands on: the first release that takes the depth below the level, or the mark right
// in front of it. -1 when the depth never falls below the level.
int RouteTarget(const KRtStackWind &routes, int routed, int64_t level, int64_t depth) {
    int64_t running = depth;
    for (int j = routed + 1; j < routes.Count(); ++j) {
        running += routes[j].StackDelta;
        if (running >= level) continue;
        return routes[j - 1].IsMark() ? j - 1 : j;
    }
    return -1;
}

void WriteRoute(KMemStorage &code, const KRtStackWindItem &record, int32_t displacement) {
    const uint64_t place = uint64_t(uint32_t(record.Position)) + uint32_t(record.RouteOffset);
    if (record.RouteOffset < 0 || place + 4 > code.Size()) throw EKUnexpectedExecutionPoint();
    WriteI32(code.Block() + place, displacement);
}

}  // namespace

void ResolveWindRoutes(KMemStorage &code, KRtStackWind &routes) {
    const int total = routes.Count();
    if (total == 0) return;
    int64_t depth = 0;
    int kept = 0;
    for (int i = 0; i < total; ++i) {
        KRtStackWindItem record = routes.At(i);
        int64_t level;
        if (record.StackDelta < 0) {
            depth += record.StackDelta;
            level = depth;  // the level after the release
        } else {
            level = depth;  // the level before the push
            depth += record.StackDelta;
        }
        if (!record.HasRoute()) continue;  // marks and delta records have served their purpose
        if (level <= 0) {
            // Raised while nothing of the expression is on the stack: the block routes it.
            record.StackDelta = 0;
            routes.Put(kept++, record);
            continue;
        }
        const int target = RouteTarget(routes, i, level, depth);
        if (target >= 0) WriteRoute(code, record, routes.At(target).Position - record.Position);
    }
    routes.back += routes.count - kept;
    routes.count = kept;
}
