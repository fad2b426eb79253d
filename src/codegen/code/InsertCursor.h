// KInsertCursor: the positions of an operand that one insertion must respect.
//
// An operand's code has up to three recorded positions: its head (StartPosition), the point where
// DP is at a field (AccessPosition) and its end (CodePosition). A cursor names one to three of
// them, in that order. Code goes in at the first position named; the second and third then move
// by the inserted length, while a first position stays put (what goes in there becomes the head of
// the operand's code). The usual forms:
//   {Start, Access, Code}  a result slot or reserved slot beneath the operand's code
//   {none, Access, Code}   code at the field's address, before the object's release
//   {none, none, Code}     code after everything the operand has so far
// Positions held by other operand records are not moved: consumers finish operands from the top
// operand down, so later code never lies in front of an operand still waiting.
//
// A cursor holds pointers into the operand record; the records must not move (the operand list
// must not grow) while it is used.
#pragma once

#include <cstdint>

#include "codegen/code/Bytecode.h"
#include "codegen/code/Instruction.h"
#include "codegen/code/WorksPool.h"

class KRtStackWind;

class KInsertCursor {
public:
    using KOperand = KBuildParsingWork::KEmulatorItem;

    // Up to three positions, any of them null; at least one must be named.
    KInsertCursor(int32_t *first, int32_t *second, int32_t *third);
    // A lone position that moves past every insertion (the end of some code).
    explicit KInsertCursor(int32_t &position) : KInsertCursor(nullptr, nullptr, &position) {}

    // {Start, Access, Code}, {none, Access, Code} and {none, none, Code} of an operand.
    static KInsertCursor AtStart(KOperand &operand);
    static KInsertCursor AtAccess(KOperand &operand);
    static KInsertCursor AtEnd(KOperand &operand);

    // Where the next insertion goes: the first position named.
    int32_t Position() const noexcept;

    // Inserts an instruction at Position() by the code buffer's insertion protocol and moves the
    // second and third positions past it. Returns the position it went to.
    int32_t Insert(KBytecode &code, KRtStackWind *routes, const KInstruction &instruction, KWindRecord record = {});
    int32_t Insert(KBytecode &code, KRtStackWind *routes, const uint8_t *bytes, uint32_t length,
                   KWindRecord record = {});
    // Inserts at `position`, which lies at or before Position() (in front of code already inserted
    // through this cursor): the second and third positions at or after it move past the instruction.
    // Returns the position after the instruction.
    int32_t InsertAt(int32_t position, KBytecode &code, KRtStackWind *routes, const KInstruction &instruction,
                     KWindRecord record = {});

    // The same insertions into a work's code and route list.
    int32_t Insert(KBuildParsingWork &work, const KInstruction &instruction, KWindRecord record = {});
    int32_t InsertAt(int32_t position, KBuildParsingWork &work, const KInstruction &instruction,
                     KWindRecord record = {});

private:
    void Advance(int32_t from, int32_t length) noexcept;

    int32_t *slots[3];
};
