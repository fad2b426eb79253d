// The code buffer: growth, the insertion protocol, splices and the post-link lists.
#include "codegen/expressions/Bytecode.h"

#include <cstring>

#include "codegen/expressions/PositionList.h"
#include "codegen/expressions/RtStackWind.h"
#include "core/Kexceptions.h"

// Hands the index back unchanged when it is in 0 to PostLinkListCount - 1, so the check can stand
// inside the expression that uses the index.
int KBytecode::KPostLinks::CheckedList(int list) {
    if (list < 0 || list >= PostLinkListCount) throw EKUnexpectedExecutionPoint();
    return list;
}

void KBytecode::Reserve(uint32_t n) {
    // The sum is formed in 64 bits: in 32 bits a large request could wrap to a small number and
    // pass the limit below.
    const uint64_t needed = uint64_t(size) + n;
    if (needed > uint64_t(INT32_MAX) - KMemStorage::Step) ThrowOutOfMemory();  // positions are int32
    if (capacity < needed) Allocate(uint32_t(needed), true);
}

void KBytecode::CheckPosition(int32_t position) const {
    // The cast turns a negative position into a huge number, so one comparison rejects both ends:
    // -1 becomes 4294967295. A position equal to size passes and means the end of the code.
    if (uint32_t(position) > size) KListDetail::Throw(u"Insert invalid index ", position, u" (>", size, u")");
}

// Callers must have checked p and reserved the room, since nothing is verified here. With size 10,
// p 4 and length 3, bytes 4 to 9 move to 7 to 12, the record fills 4 to 6 and size becomes 13.
void KBytecode::Place(int32_t p, const uint8_t *record, uint32_t length) noexcept {
    uint8_t *at = block + p;
    if (uint32_t(p) < size) std::memmove(at + length, at, size - uint32_t(p));
    if (length != 0) std::memcpy(at, record, length);
    size += length;
}

void KBytecode::AddPostLink(int list, int32_t position) {
    KList<int32_t, int> &positions = PostLinks[list];
    positions.Insert(KPositionList::FindIndex(positions, position), position);
}

// Routes are not touched here; a caller that keeps a route list must splice it with the same
// position and length, as SpliceArgumentRelease does.
void KBytecode::InsertCode(int32_t position, KBytecode &source) {
    // Inserting a buffer into itself would copy from a block whose tail Place has just shifted.
    if (&source == this) throw EKUnexpectedExecutionPoint();
    CheckPosition(position);
    const int32_t length = source.End();
    Reserve(uint32_t(length));
    // An announcement waiting for this buffer belongs to the code coming in, so it is settled in
    // the source's points before these are merged below.
    if (DebugPoints.Pending != nullptr) {
        if (source.DebugPoints.Count() > 0)
            source.DebugPoints.WriteDebugPointRange(*DebugPoints.Pending);
        else
            source.DebugPoints.AddDebugPoint(DebugPoints.Pending, 0, 0);
    }
    DebugPoints.InsertDebugPoints(position, source.DebugPoints, length);
    for (int list = 0; list < PostLinkListCount; ++list)
        KPositionList::Splice(PostLinks[list], position, source.PostLinks[list], length);
    Place(position, source.block, uint32_t(length));
}

// The block and its capacity stay for reuse; only the contents are forgotten, along with the link
// to a waiting announcement.
void KBytecode::Reset() noexcept {
    size = 0;
    for (int list = 0; list < PostLinkListCount; ++list) PostLinks[list].SetCount(0);
    DebugPoints.SetCount(0);
    DebugPoints.Pending = nullptr;
}

namespace {

// The route-operand offset a routed record names; an instruction without one is an internal error.
int32_t RouteOffsetOf(const uint8_t *bytes, KWindRecord record) {
    if (record.Shape != KWindRecord::Route) return KRtStackWindItem::NoRoute;
    const int32_t offset = RouteOperandOffset(KVMOp(bytes[0]));
    if (offset < 0) throw EKUnexpectedExecutionPoint();
    return offset;
}

void CheckRecord(const uint8_t *bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) throw EKUnexpectedExecutionPoint();
}

bool IsPlain(KWindRecord record) {
    // A delta of 0 leaves the stack depth as it was, so it needs no route record of its own.
    return record.Shape == KWindRecord::Plain || (record.Shape == KWindRecord::Delta && record.StackDelta == 0);
}

}  // namespace

// Advances the caller's cursor past the new instruction, so repeated calls emit in order: a cursor
// of 20 and a length of 5 return 20 and leave 25.
int32_t InsertInstruction(KBytecode &code, KRtStackWind *routes, int32_t &cursor, const uint8_t *bytes, uint32_t length,
                          KWindRecord record) {
    CheckRecord(bytes, length);
    const int32_t p = cursor;
    // Looked up before anything changes, because it can throw.
    const int32_t routeOffset = RouteOffsetOf(bytes, record);
    code.CheckPosition(p);
    code.Reserve(length);
    const int32_t n = int32_t(length);
    if (routes != nullptr) {
        if (IsPlain(record))
            routes->ShiftPositions(p, n);
        else
            routes->InsertRoute(p, record.StackDelta, n, routeOffset);  // NoRoute makes a delta record
    }
    KBytecode::KDebugPoints &points = code.DebugPoints;
    if (points.Pending != nullptr)
        points.AddDebugPoint(points.Pending, p, n);
    else
        points.MovePointsAfter(p, n);
    for (int list = 0; list < KBytecode::PostLinkListCount; ++list) KPositionList::Shift(code.PostLinks[list], p, n);
    code.Place(p, bytes, length);
    cursor = p + n;
    return p;
}

int32_t InsertInstruction(KBytecode &code, KRtStackWind *routes, int32_t &cursor, const KInstruction &instruction,
                          KWindRecord record) {
    return InsertInstruction(code, routes, cursor, instruction.Bytes(), instruction.Length(), record);
}

// Nothing lies behind the end, so unlike an insertion this shifts no routes, debug points or
// post-link positions.
int32_t AppendInstruction(KBytecode &code, KRtStackWind *routes, const uint8_t *bytes, uint32_t length,
                          KWindRecord record) {
    CheckRecord(bytes, length);
    const int32_t p = code.End();
    const int32_t routeOffset = RouteOffsetOf(bytes, record);
    code.Reserve(length);
    if (routes != nullptr && !IsPlain(record)) routes->Append(p, record.StackDelta, routeOffset);
    KBytecode::KDebugPoints &points = code.DebugPoints;
    if (points.Pending != nullptr) points.AddDebugPoint(points.Pending, p, int32_t(length));
    code.Place(p, bytes, length);
    return p;
}

int32_t AppendInstruction(KBytecode &code, KRtStackWind *routes, const KInstruction &instruction, KWindRecord record) {
    return AppendInstruction(code, routes, instruction.Bytes(), instruction.Length(), record);
}
