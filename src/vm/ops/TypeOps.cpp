#include "vm/ops/TypeOps.h"

namespace {

// No walk over the class rows takes more steps than the image before the code can hold rows:
// a chain that goes on longer was damaged and would never end.
uint32_t RowLimit(const KRunContext &c) { return (Addr(c.CodeBegin) - c.Image) / kRttiRowSize + 1; }

[[noreturn]] TOVIC_COLD void ThrowEndlessRows() { ThrowInternal(u"The class rows form an endless chain"); }

// What a visit of one class pointer on a chain asks for next.
enum class KVisit : uint8_t { Next, LeaveChain, Stop };

// Visits the chains of every row of the class of `objectClass`, rows in order: visit(row, q)
// for each class pointer q on the chain that starts at `row`.

template <typename Visit> void WalkRows(const KRunContext &c, uint32_t objectClass, Visit visit) {
    const uint32_t limit = RowLimit(c);
    uint32_t row = objectClass + LoadU32(c, objectClass + kRttiRealDelta);
    for (uint32_t rows = 0;; ++rows) {
        if (rows == limit) ThrowEndlessRows();
        uint32_t q = row;
        for (uint32_t steps = 0;; ++steps) {
            if (steps == limit) ThrowEndlessRows();
            const KVisit next = visit(row, q);
            if (next == KVisit::Stop) return;
            if (next == KVisit::LeaveChain) break;
            const uint32_t link = LoadU32(c, q + kRttiAncestorDelta);
            if (link == 0) break;
            q += link;
        }
        if (Host(c, row)[kRttiIsLast] != 0) return;
        row = row + kRttiRowSize + kVirtualEntrySize * LoadU32(c, row + kRttiVirtualCount);
    }
}

}  // namespace

bool IsInClassChain(const KRunContext &c, uint32_t objectClass, uint32_t target) {
    bool found = false;
    WalkRows(c, objectClass, [&](uint32_t, uint32_t q) {
        if (q != target) return KVisit::Next;
        found = true;
        return KVisit::Stop;
    });
    return found;
}

KBaseOffset FindBaseOffset(const KRunContext &c, uint32_t objectClass, uint32_t target) {
    KBaseOffset result;
    WalkRows(c, objectClass, [&](uint32_t row, uint32_t q) {
        if (q != target) return KVisit::Next;
        if (result.Kind == KBaseOffset::Found) {
            result.Kind = KBaseOffset::Ambiguous;
            return KVisit::Stop;
        }
        result.Kind = KBaseOffset::Found;
        result.Offset = static_cast<int32_t>(LoadU32(c, row + kRttiDeltaToWholeHeader) -
                                             LoadU32(c, objectClass + kRttiDeltaToWholeHeader));
        return KVisit::LeaveChain;
    });
    return result;
}

bool FirstChainReaches(const KRunContext &c, uint32_t classPointer, uint32_t target) {
    const uint32_t limit = RowLimit(c);
    uint32_t q = classPointer + LoadU32(c, classPointer + kRttiRealDelta);
    for (uint32_t steps = 0; steps < limit; ++steps) {
        if (q == target) return true;
        const uint32_t link = LoadU32(c, q + kRttiAncestorDelta);
        if (link == 0) return false;
        q += link;
    }
    ThrowEndlessRows();
}
