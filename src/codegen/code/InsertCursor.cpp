/*
 * Puts instructions into a code buffer at a position held in an operand record and keeps that
 * operand's later positions in step. The insertions all end in `InsertInstruction`, which moves
 * the bytes and routes; `Advance` then corrects the slots by the length that call reports. The
 * overloads taking a work only check it and pass on its buffer and route list.
 */
#include "codegen/code/InsertCursor.h"

#include "codegen/code/RtStackWind.h"
#include "core/Kexceptions.h"

namespace {
// A work whose code or route list was handed over cannot take code.
void CheckWork(const KBuildParsingWork &work) {
    if (work.Code == nullptr || work.Routes == nullptr) throw EKUnexpectedExecutionPoint();
}
}  // namespace

KInsertCursor::KInsertCursor(int32_t *first, int32_t *second, int32_t *third) : slots{first, second, third} {
    if (first == nullptr && second == nullptr && third == nullptr) throw EKUnexpectedExecutionPoint();
}

KInsertCursor KInsertCursor::AtStart(KOperand &operand) {
    return {&operand.StartPosition, &operand.AccessPosition, &operand.CodePosition};
}

KInsertCursor KInsertCursor::AtAccess(KOperand &operand) {
    return {nullptr, &operand.AccessPosition, &operand.CodePosition};
}

KInsertCursor KInsertCursor::AtEnd(KOperand &operand) { return {nullptr, nullptr, &operand.CodePosition}; }

int32_t KInsertCursor::Position() const noexcept {
    for (int32_t *slot : slots)
        if (slot != nullptr) return *slot;
    return 0;  // unreachable: the constructor refuses a cursor without positions
}

void KInsertCursor::Advance(int32_t from, int32_t length) noexcept {
    // Starts at 1 because the first slot must keep naming the head. With slots 10, 14 and 20, 8
    // bytes inserted at 10 leave 10, 22 and 28.
    for (int i = 1; i < 3; ++i)
        if (slots[i] != nullptr && uint32_t(*slots[i]) >= uint32_t(from)) *slots[i] += length;
}

int32_t KInsertCursor::Insert(KBytecode &code, KRtStackWind *routes, const uint8_t *bytes, uint32_t length,
                              KWindRecord record) {
    // A copy, since `InsertInstruction` advances what it is given; passing the slot itself would
    // move a second or third position twice.
    int32_t at = Position();
    const int32_t position = InsertInstruction(code, routes, at, bytes, length, record);
    Advance(position, at - position);
    return position;
}

int32_t KInsertCursor::Insert(KBytecode &code, KRtStackWind *routes, const KInstruction &instruction,
                              KWindRecord record) {
    return Insert(code, routes, instruction.Bytes(), instruction.Length(), record);
}

int32_t KInsertCursor::InsertAt(int32_t position, KBytecode &code, KRtStackWind *routes,
                                const KInstruction &instruction, KWindRecord record) {
    // Beyond `Position()` the insertion could split code the cursor's first position does not
    // cover; the unsigned comparison also refuses a negative position when `Position()` is not
    // negative.
    if (uint32_t(position) > uint32_t(Position())) throw EKUnexpectedExecutionPoint();
    int32_t at = position;
    InsertInstruction(code, routes, at, instruction, record);
    Advance(position, at - position);
    return at;
}

int32_t KInsertCursor::Insert(KBuildParsingWork &work, const KInstruction &instruction, KWindRecord record) {
    CheckWork(work);
    return Insert(*work.Code, work.Routes.get(), instruction, record);
}

int32_t KInsertCursor::InsertAt(int32_t position, KBuildParsingWork &work, const KInstruction &instruction,
                                KWindRecord record) {
    CheckWork(work);
    return InsertAt(position, *work.Code, work.Routes.get(), instruction, record);
}
