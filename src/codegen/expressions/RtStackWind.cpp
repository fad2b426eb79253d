#include "codegen/expressions/RtStackWind.h"

#include "codegen/expressions/PositionList.h"
#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "vm/VmMemory.h"

using KPositionList::Below;

int KRtStackWind::FindIndex(int32_t p) const noexcept { return KPositionList::FindIndex(*this, p); }

void KRtStackWind::ShiftFrom(int index, int32_t n) noexcept { KPositionList::ShiftFrom(*this, index, n); }

void KRtStackWind::ShiftPositions(int32_t p, int32_t n) { KPositionList::Shift(*this, p, n); }

void KRtStackWind::InsertMark(int32_t p) { Insert(FindIndex(p), {p, 0, KRtStackWindItem::NoRoute, 0}); }

void KRtStackWind::InsertRecord(KRtStackWindItem record, int32_t n) {
    // Marks at p stay in front of the new instruction; the records of what was at p go behind it.
    // Behind the last record that is below p or a mark at p: the records below p end at FindIndex,
    // and only the few records at p are looked at one by one, from the last of them.
    const int32_t p = record.Position;
    const int first = FindIndex(p);
    int index = first;
    while (index < count && items[index].Position == p) ++index;
    while (index > first && !items[index - 1].IsMark()) --index;
    Insert(index, record);
    ShiftFrom(index + 1, n);
}

void KRtStackWind::InsertDelta(int32_t p, int32_t delta, int32_t n) {
    InsertRecord({p, delta, KRtStackWindItem::NoRoute, 0}, n);
}

void KRtStackWind::InsertRoute(int32_t p, int32_t delta, int32_t n, int32_t routeOffset) {
    InsertRecord({p, delta, routeOffset, 0}, n);
}

void KRtStackWind::InsertList(int32_t p, const KRtStackWind &source, int32_t n) {
    const int index = FindIndex(p);
    KPositionList::InsertMoved(*this, index, source, p);
    ShiftFrom(index + source.Count(), n);
}

void KRtStackWind::AppendShifted(const KRtStackWind &source, int32_t shift) {
    KPositionList::InsertMoved(*this, count, source, shift);
}

void KRtStackWind::Append(int32_t position, int32_t delta, int32_t routeOffset) {
    Add({position, delta, routeOffset, 0});
}

namespace {

// The record whose code a route taken at `routed` (stack level `level`, depth `depth` after its
// own delta) lands on: the first release that takes the depth below the level, or the mark right
// in front of it. -1 when the depth never falls below the level.
int RouteTarget(const KRtStackWind &routes, int routed, int64_t level, int64_t depth) {
    int64_t running = depth;
    for (int j = routed + 1; j < routes.Count(); ++j) {
        running += routes.Items()[j].StackDelta;
        if (running >= level) continue;
        return routes.Items()[j - 1].IsMark() ? j - 1 : j;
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
    KRtStackWindItem *records = routes.Items();
    int64_t depth = 0;
    int kept = 0;
    for (int i = 0; i < total; ++i) {
        const KRtStackWindItem record = records[i];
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
            records[kept] = record;
            records[kept].StackDelta = 0;
            ++kept;
            continue;
        }
        const int target = RouteTarget(routes, i, level, depth);
        if (target >= 0) WriteRoute(code, record, records[target].Position - record.Position);
    }
    routes.SetCount(kept);
}
