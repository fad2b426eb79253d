// The code buffer: growth, the insertion protocol, splices and the post-link lists.
#include "codegen/code/Bytecode.h"

#include <cstring>

#include "codegen/code/PositionList.h"
#include "codegen/code/RtStackWind.h"
#include "core/Kexceptions.h"
#include "vm/VmMemory.h"

int KBytecode::KPostLinks::CheckedList(int list) {
    if (list < 0 || list >= PostLinkListCount) throw EKUnexpectedExecutionPoint();
    return list;
}

// Makes room for n bytes at p, either in the gap before the code or behind it, so that Place with
// the same p and length need not allocate. The sum is taken in 64 bits, so it cannot wrap before
// the limit is tested.
void KBytecode::Reserve(int32_t p, uint32_t n) {
    const uint64_t needed = uint64_t(size) + n;
    if (needed > uint64_t(INT32_MAX) - KMemStorage::Step) ThrowOutOfMemory();  // positions are int32
    // Only positions in the first half qualify: with a size of 1000, position 400 does and 500
    // does not. If both areas together would exceed 32 bits, growth at the end is tried instead.
    if (uint64_t(uint32_t(p)) * 2 < size && front < n) {
        // A long stretch of insertions near the start of the code: room in front, grown
        // geometrically, so each of them moves only the bytes in front of its position.
        const uint64_t grown = KStorageDetail::GrownCapacity(front, uint64_t(size) + n, MinGrowth);
        if (grown + capacity <= UINT32_MAX) {
            Relayout(uint32_t(grown), capacity);
            return;
        }
    }
    if (MovesFront(p, n) || capacity >= needed) return;
    const uint64_t grown = KStorageDetail::GrownCapacity(capacity, needed, MinGrowth);
    if (front != 0 && grown + front <= UINT32_MAX) {
        // The allocation starts at block - front, so that address is what gets reallocated; adding
        // front again keeps the gap.
        block = KStorageDetail::Reallocate(block - front, grown + front) + front;
        capacity = uint32_t(grown);
        return;
    }
    DropFront();
    KMemStorage::Allocate(uint32_t(needed), true);
}

// Turns the front gap into room at the end: front 64 and capacity 256 become 0 and 320. Block is
// then the start of the allocation again, which the base class's growth functions work on. The
// ranges can overlap, hence memmove.
void KBytecode::DropFront() noexcept {
    if (front == 0) return;
    if (size != 0) std::memmove(block - front, block, size);
    block -= front;
    capacity += front;
    front = 0;
}

// Moves the code to a new block with the given room on each side. The new capacity must be at
// least size, and the old block is freed only after the copy.
void KBytecode::Relayout(uint32_t newFront, uint32_t newCapacity) {
    uint8_t *base = KStorageDetail::Reallocate(nullptr, uint64_t(newFront) + newCapacity);
    if (size != 0) std::memcpy(base + newFront, block, size);
    KStorageDetail::Free(block - front);
    block = base + newFront;
    front = newFront;
    capacity = newCapacity;
}

void KBytecode::Allocate(uint32_t n, bool withStep) {
    DropFront();
    KMemStorage::Allocate(n, withStep);
}

uint8_t *KBytecode::Expand(uint32_t n) {
    DropFront();
    return KMemStorage::Expand(n);
}

void KBytecode::CheckPosition(int32_t position) const {
    // The unsigned cast turns a negative position into a huge one, so a single comparison rejects
    // it too. A position equal to size is valid and means the end.
    if (uint32_t(position) > size) KListDetail::Throw(u"Insert invalid index ", position, u" (>", size, u")");
}

// Needs a preceding Reserve. With size 100, p 10 and length 4, the front path moves 10 bytes down
// and lowers block by 4, while the other path moves 90 bytes up; either way the old byte 10 ends
// at offset 14.
void KBytecode::Place(int32_t p, const uint8_t *record, uint32_t length) noexcept {
    if (MovesFront(p, length)) {
        if (p != 0) std::memmove(block - length, block, uint32_t(p));
        block -= length;
        front -= length;
        capacity += length;
    } else if (uint32_t(p) < size) {
        std::memmove(block + p + length, block + p, size - uint32_t(p));
    }
    if (length != 0) std::memcpy(block + p, record, length);
    size += length;
}

// Inserts at the index the search yields rather than at the end, since positions can be added out
// of order.
void KBytecode::AddPostLink(int list, int32_t position) {
    KList<int32_t, int> &positions = PostLinks[list];
    positions.Insert(KPositionList::FindIndex(positions, position), position);
}

void KBytecode::InsertCode(int32_t position, KBytecode &source) {
    // Inserting a buffer into itself would read its lists and bytes while they are being changed.
    if (&source == this) throw EKUnexpectedExecutionPoint();
    CheckPosition(position);
    const int32_t length = source.End();
    // Reserving comes before any table changes, so a failure to get memory leaves debug points and
    // post-links matching the code.
    Reserve(position, uint32_t(length));
    // The pending point is first applied to the source's own debug points, in source-relative
    // positions, and the splice below then carries it over. The source's points are therefore
    // changed by the call.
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

// Empties the buffer but keeps its block, capacity and front gap for reuse.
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
    // A stack delta of zero changes nothing, so it needs no wind record.
    return record.Shape == KWindRecord::Plain || (record.Shape == KWindRecord::Delta && record.StackDelta == 0);
}

}  // namespace

// Inserts at the cursor and keeps routes, debug points and post-links in step with the moved
// bytes. All checks and the reservation come before the first table change. With the cursor at 20
// and a 5-byte record, it returns 20 and leaves the cursor at 25, so the next insertion follows
// this one.
int32_t InsertInstruction(KBytecode &code, KRtStackWind *routes, int32_t &cursor, const uint8_t *bytes, uint32_t length,
                          KWindRecord record) {
    CheckRecord(bytes, length);
    const int32_t p = cursor;
    const int32_t routeOffset = RouteOffsetOf(bytes, record);
    code.CheckPosition(p);
    code.Reserve(p, length);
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

// Nothing lies behind the end of the code, so no existing route, debug point or post-link has to
// move.
int32_t AppendInstruction(KBytecode &code, KRtStackWind *routes, const uint8_t *bytes, uint32_t length,
                          KWindRecord record) {
    CheckRecord(bytes, length);
    const int32_t p = code.End();
    const int32_t routeOffset = RouteOffsetOf(bytes, record);
    code.Reserve(p, length);
    if (routes != nullptr && !IsPlain(record)) routes->Append(p, record.StackDelta, routeOffset);
    KBytecode::KDebugPoints &points = code.DebugPoints;
    if (points.Pending != nullptr) points.AddDebugPoint(points.Pending, p, int32_t(length));
    code.Place(p, bytes, length);
    return p;
}

int32_t AppendInstruction(KBytecode &code, KRtStackWind *routes, const KInstruction &instruction, KWindRecord record) {
    return AppendInstruction(code, routes, instruction.Bytes(), instruction.Length(), record);
}

// The distance counts from the start of the instruction, not from its operand: position 100,
// operand 1 and target 80 store -20 at byte 101. All four operand bytes must lie inside the code.
void PatchDistance(KBytecode &code, int32_t position, uint32_t operand, int32_t target) {
    if (position < 0 || uint64_t(uint32_t(position)) + operand + 4 > uint64_t(code.End()))
        throw EKUnexpectedExecutionPoint();
    WriteU32(code.Block() + position + operand, uint32_t(target - position));
}
