// Stack, frame and data pointer instructions: plain values between the stack, the frame, DP and
// memory. None of them touches a reference count.
#pragma once

#include <cstring>

#include "vm/Interpreter.h"

// ---- Setting DP ----------------------------------------------------------------------------

TOVIC_HANDLER(BPOffDrf_SetDP) {
    // The frame variable's content becomes DP as it stands; a zero word passes without an
    // exception, unlike in the E_ handlers below.
    r.DP = LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(BPOffDrf_SetDP, BPOffDrf)));
    Advance<KVMOp::BPOffDrf_SetDP>(r);
}

// Loads a word from the frame and adds Off2 to it. The loaded word is not tested, so a zero word
// leaves DP equal to Off2.
TOVIC_HANDLER(BPOffDrfOff_SetDP) {
    const uint32_t word = LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(BPOffDrfOff_SetDP, BPOff)));
    r.DP = Offset(word, TOVIC_OPND_I32(BPOffDrfOff_SetDP, Off2));
    Advance<KVMOp::BPOffDrfOff_SetDP>(r);
}

TOVIC_HANDLER(BPOff_SetDP) {
    r.DP = Offset(r.BP, TOVIC_OPND_I32(BPOff_SetDP, BPOff));
    Advance<KVMOp::BPOff_SetDP>(r);
}

TOVIC_HANDLER(SPOff_SetDP) {
    // SP points just past the top word, so offsets to live stack data are negative: an Off of -4
    // gives the address of the top word.
    r.DP = Offset(Addr(r.SP), TOVIC_OPND_I32(SPOff_SetDP, Off));
    Advance<KVMOp::SPOff_SetDP>(r);
}

TOVIC_HANDLER(E_DPDrfNN_SetDP) {
    r.DP = LoadU32(c, r.DP);
    // DP has already been overwritten with the zero here. The return skips Advance, so IP still
    // stands at this instruction when the exception is raised.
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_DPDrfNN_SetDP::ExceptionJump);
    Advance<KVMOp::E_DPDrfNN_SetDP>(r);
}

TOVIC_HANDLER(E_DPDrfNN_Off_SetDP) {
    r.DP = LoadU32(c, r.DP);
    // The test must come before Off is added: a null with an Off of 12 would become 12 and pass as
    // an object.
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_DPDrfNN_Off_SetDP::ExceptionJump);
    r.DP = Offset(r.DP, TOVIC_OPND_I32(E_DPDrfNN_Off_SetDP, Off));
    Advance<KVMOp::E_DPDrfNN_Off_SetDP>(r);
}

TOVIC_HANDLER(DPOff_SetDP) {
    r.DP = Offset(r.DP, TOVIC_OPND_I32(DPOff_SetDP, Off));
    Advance<KVMOp::DPOff_SetDP>(r);
}

TOVIC_HANDLER(E_SLDrfDrfNN_SetDP) {
    // The top word is the address of a variable, so one load through it fetches the reference. The
    // stack keeps the address.
    r.DP = LoadU32(c, StackU32(r, 1));
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_SLDrfDrfNN_SetDP::ExceptionJump);
    Advance<KVMOp::E_SLDrfDrfNN_SetDP>(r);
}

// The top word is itself the reference, so nothing is loaded from memory; it stays on the stack
// whether or not it is null.
TOVIC_HANDLER(E_SLDrfNN_SetDP) {
    r.DP = StackU32(r, 1);
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_SLDrfNN_SetDP::ExceptionJump);
    Advance<KVMOp::E_SLDrfNN_SetDP>(r);
}

TOVIC_HANDLER(E_SLDrfNN_Off_SetDP) {
    r.DP = StackU32(r, 1);
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_SLDrfNN_Off_SetDP::ExceptionJump);
    // Added only once the word is known not to be zero, since a null plus Off would no longer look
    // null.
    r.DP = Offset(r.DP, TOVIC_OPND_I32(E_SLDrfNN_Off_SetDP, Off));
    Advance<KVMOp::E_SLDrfNN_Off_SetDP>(r);
}

TOVIC_HANDLER(SLPtr_SetDP) {
    r.DP = StackU32(r, 1);
    Advance<KVMOp::SLPtr_SetDP>(r);
}

TOVIC_HANDLER(SLPPtr_SetDP) {
    r.DP = StackU32(r, 2);
    Advance<KVMOp::SLPPtr_SetDP>(r);
}

TOVIC_HANDLER(AssemblyOff_Assign_DP) {
    r.DP = CodeRelative(r, TOVIC_OPND_I32(AssemblyOff_Assign_DP, AssemblyOff));
    Advance<KVMOp::AssemblyOff_Assign_DP>(r);
}

TOVIC_HANDLER(Pop_DP) {
    // Drop lowers SP by 4 first, so the popped word then lies exactly at SP and is read from
    // there.
    Drop(r, c, 4);
    r.DP = ReadU32(r.SP);
    Advance<KVMOp::Pop_DP>(r);
}

// ---- Pointer arithmetic (ints wrap modulo 2^32) --------------------------------------------

TOVIC_HANDLER(SLP_SLIntMultiplyOff_SetDP) {
    // Unsigned arithmetic also serves negative indexes: with base 0x1000, index -1 and Multiplier
    // 8 the product is 0xFFFFFFF8 and the sum wraps to 0xFF8. Both operands stay on the stack.
    r.DP = StackU32(r, 2) + StackU32(r, 1) * TOVIC_OPND_U32(SLP_SLIntMultiplyOff_SetDP, Multiplier);
    Advance<KVMOp::SLP_SLIntMultiplyOff_SetDP>(r);
}

TOVIC_HANDLER(SLP_SLIntMultiplyOff_SLP) {
    // The result replaces the pointer in the second word. The index stays on top and SP does not
    // move, so taking it off is left to a later instruction.
    SetStackU32(r, 2, StackU32(r, 2) + StackU32(r, 1) * TOVIC_OPND_U32(SLP_SLIntMultiplyOff_SLP, Multiplier));
    Advance<KVMOp::SLP_SLIntMultiplyOff_SLP>(r);
}

TOVIC_HANDLER(SLP_SLIntMultiplyMinusOff_SLP) {
    SetStackU32(r, 2, StackU32(r, 2) - StackU32(r, 1) * TOVIC_OPND_U32(SLP_SLIntMultiplyMinusOff_SLP, Multiplier));
    Advance<KVMOp::SLP_SLIntMultiplyMinusOff_SLP>(r);
}

// (SLP - SL) / Divider truncated toward zero. A Divider of 0 gives 0 and INT_MIN / -1 gives
// INT_MIN, where the host division would trap.
TOVIC_ALWAYS_INLINE int32_t ElementCount(uint32_t difference, int32_t divider) {
    // Read as signed, so that a left pointer below the right one gives a negative count: 0x1000 -
    // 0x1010 is 0xFFFFFFF0, that is -16, and a Divider of 8 makes it -2.
    const int32_t dividend = static_cast<int32_t>(difference);
    if (TOVIC_UNLIKELY(divider == 0)) return 0;
    // Negated as unsigned because negating INT_MIN as a signed int is undefined; 0 - 0x80000000
    // wraps to 0x80000000 again.
    if (TOVIC_UNLIKELY(divider == -1)) return static_cast<int32_t>(0u - difference);
    return dividend / divider;
}

TOVIC_HANDLER(SLP_SLSubtractDivide_SLP) {
    // The count overwrites the left pointer in the second word; the right pointer stays on top.
    SetStackI32(r, 2, ElementCount(StackU32(r, 2) - StackU32(r, 1), TOVIC_OPND_I32(SLP_SLSubtractDivide_SLP, Divider)));
    Advance<KVMOp::SLP_SLSubtractDivide_SLP>(r);
}

// ---- Pushes and stores of words ------------------------------------------------------------

TOVIC_HANDLER(E_DPDrfNN_Push) {
    // The loaded reference stays in DP as well as being pushed. On null nothing is pushed, but DP
    // is already 0.
    r.DP = LoadU32(c, r.DP);
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_DPDrfNN_Push::ExceptionJump);
    Push32(r, c, r.DP);
    Advance<KVMOp::E_DPDrfNN_Push>(r);
}

TOVIC_HANDLER(DP_Push) {
    Push32(r, c, r.DP);
    Advance<KVMOp::DP_Push>(r);
}

TOVIC_HANDLER(DPOff_Push) {
    Push32(r, c, Offset(r.DP, TOVIC_OPND_I32(DPOff_Push, Off)));
    Advance<KVMOp::DPOff_Push>(r);
}

TOVIC_HANDLER(BPOffDrf_Push) {
    Push32(r, c, LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(BPOffDrf_Push, Off))));
    Advance<KVMOp::BPOffDrf_Push>(r);
}

TOVIC_HANDLER(BPOffDrfOff_Push) {
    const uint32_t word = LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(BPOffDrfOff_Push, Off1)));
    Push32(r, c, Offset(word, TOVIC_OPND_I32(BPOffDrfOff_Push, Off2)));
    Advance<KVMOp::BPOffDrfOff_Push>(r);
}

TOVIC_HANDLER(SPOff_PushAddr) {
    // The address is taken from the stack top before the push.
    Push32(r, c, Offset(Addr(r.SP), TOVIC_OPND_I32(SPOff_PushAddr, Off)));
    Advance<KVMOp::SPOff_PushAddr>(r);
}

// Stores into the second word from the top; the top word and SP are left as they were.
TOVIC_HANDLER(DP_Assign_SLP) {
    SetStackU32(r, 2, r.DP);
    Advance<KVMOp::DP_Assign_SLP>(r);
}

TOVIC_HANDLER(E_DPDrfNN_Assign_SLP) {
    r.DP = LoadU32(c, r.DP);
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_DPDrfNN_Assign_SLP::ExceptionJump);
    // Reached only with a reference that is not null, so when the exception is raised the second
    // word keeps its old value.
    SetStackU32(r, 2, r.DP);
    Advance<KVMOp::E_DPDrfNN_Assign_SLP>(r);
}

// Moves the variable's word to the stack: the variable is zeroed, so one holder remains and no
// count has to change. The word has to be read before the store clears it.
TOVIC_HANDLER(BPOffDrf_MovePush) {
    const uint32_t variable = Offset(r.BP, TOVIC_OPND_I32(BPOffDrf_MovePush, BPOff));
    Push32(r, c, LoadU32(c, variable));
    Store32(c, variable, 0);
    Advance<KVMOp::BPOffDrf_MovePush>(r);
}

TOVIC_HANDLER(SPOffDrf_Copy_SPOff) {
    const uint32_t sp = Addr(r.SP);
    // The slot at OffSrc holds an address, not the value: this load fetches the address, and the
    // load in the next statement fetches the word it points to.
    const uint32_t source = LoadU32(c, Offset(sp, TOVIC_OPND_I32(SPOffDrf_Copy_SPOff, OffSrc)));
    Store32(c, Offset(sp, TOVIC_OPND_I32(SPOffDrf_Copy_SPOff, OffDst)), LoadU32(c, source));
    Advance<KVMOp::SPOffDrf_Copy_SPOff>(r);
}

TOVIC_HANDLER(SPOff_Copy_SPOffDrf) {
    const uint32_t sp = Addr(r.SP);
    // Here it is the slot at OffDst that holds an address; the word from OffSrc is stored through
    // it, and the slot itself does not change.
    const uint32_t target = LoadU32(c, Offset(sp, TOVIC_OPND_I32(SPOff_Copy_SPOffDrf, OffDst)));
    Store32(c, target, LoadU32(c, Offset(sp, TOVIC_OPND_I32(SPOff_Copy_SPOffDrf, OffSrc))));
    Advance<KVMOp::SPOff_Copy_SPOffDrf>(r);
}

TOVIC_HANDLER(SLInt_Copy_PrevDrf) {
    // The second word is the target address and the top word the value; both remain on the stack.
    Store32(c, StackU32(r, 2), StackU32(r, 1));
    Advance<KVMOp::SLInt_Copy_PrevDrf>(r);
}

TOVIC_HANDLER(SL_Inc) {
    // The up-cast to a base part: a null reference stays null.
    const uint32_t object = StackU32(r, 1);
    // Without the test a null with an Inc of 8 would become 8, and later null checks such as that
    // of E_SLDrfNN_SetDP would let it through.
    if (object != 0) SetStackU32(r, 1, Offset(object, TOVIC_OPND_I32(SL_Inc, Inc)));
    Advance<KVMOp::SL_Inc>(r);
}

TOVIC_HANDLER(AssemblyOff_Push) {
    Push32(r, c, CodeRelative(r, TOVIC_OPND_I32(AssemblyOff_Push, AssemblyOff)));
    Advance<KVMOp::AssemblyOff_Push>(r);
}

// ---- Constants -----------------------------------------------------------------------------

TOVIC_HANDLER(Push) {
    // Only makes room: unlike PushNulls, this handler writes nothing into the new bytes, so code
    // that follows must not count on them being zero.
    Reserve(r, c, TOVIC_OPND_U32(Push, Length));
    Advance<KVMOp::Push>(r);
}

// The commonest lengths, a word and a double, without a library call.
TOVIC_LENGTH_HANDLER(PushNulls) {
    // SP stands past the new block from here on, so the block starts at SP - length. When a row
    // fixes the length it arrives as a constant, and the choice below can be settled at compile
    // time.
    Reserve(r, c, length);
    if (TOVIC_LIKELY(length == 4)) {
        WriteU32(r.SP - 4, 0);
    } else if (length == 8) {
        WriteAs<uint64_t>(r.SP - 8, 0);
    } else {
        std::memset(r.SP - length, 0, length);
    }
    Advance<KVMOp::PushNulls>(r);
}

TOVIC_HANDLER(PushInt) {
    Push32(r, c, TOVIC_OPND_U32(PushInt, Value));
    Advance<KVMOp::PushInt>(r);
}

TOVIC_HANDLER(PushDouble) {
    Reserve(r, c, 8);
    // Copied as raw bytes because the operand lies inside the instruction, where 8-byte alignment
    // is not a given; the bit pattern is kept exactly.
    std::memcpy(r.SP - 8, r.IP + KVMOp_PushDouble::Value, 8);
    Advance<KVMOp::PushDouble>(r);
}

TOVIC_HANDLER(PushBool) {
    // A bool takes a whole 4-byte word on the stack, which is why RemoveBool drops 4.
    Push32(r, c, TOVIC_OPND_U32(PushBool, Value));
    Advance<KVMOp::PushBool>(r);
}

// ---- Block copies (overlap-safe; every block is checked against the cage) -----------------

// memmove with the commonest lengths, a word and a double, without a library call (each is read
// whole before it is written, so an overlap moves as memmove moves it).
TOVIC_ALWAYS_INLINE void MoveBlock(uint8_t *target, const uint8_t *source, size_t length) {
    if (TOVIC_LIKELY(length == 4)) {
        WriteU32(target, ReadU32(source));
    } else if (length == 8) {
        WriteAs<uint64_t>(target, ReadAs<uint64_t>(source));
    } else {
        std::memmove(target, source, length);
    }
}

TOVIC_HANDLER(SPOff_MemMove_SPOff) {
    const uint32_t length = TOVIC_OPND_U32(SPOff_MemMove_SPOff, Length);
    const uint32_t sp = Addr(r.SP);
    uint8_t *source = CheckedBlock(c, Offset(sp, TOVIC_OPND_I32(SPOff_MemMove_SPOff, OffSrc)), length);
    uint8_t *target = CheckedBlock(c, Offset(sp, TOVIC_OPND_I32(SPOff_MemMove_SPOff, OffDst)), length);
    std::memmove(target, source, length);
    // Zeroing the source is what makes this a move, where SPOff_MemCopy_SPOff leaves its source in
    // place. It has to follow the copy, which would otherwise carry zeros.
    std::memset(source, 0, length);
    Advance<KVMOp::SPOff_MemMove_SPOff>(r);
}

TOVIC_HANDLER(SPOff_MemCopy_SPOff) {
    const uint32_t length = TOVIC_OPND_U32(SPOff_MemCopy_SPOff, Length);
    const uint32_t sp = Addr(r.SP);
    const uint8_t *source = CheckedBlock(c, Offset(sp, TOVIC_OPND_I32(SPOff_MemCopy_SPOff, OffSrc)), length);
    uint8_t *target = CheckedBlock(c, Offset(sp, TOVIC_OPND_I32(SPOff_MemCopy_SPOff, OffDst)), length);
    MoveBlock(target, source, length);
    Advance<KVMOp::SPOff_MemCopy_SPOff>(r);
}

TOVIC_HANDLER(SPOff_MemCopy_PrevDrf) {
    // The top -Off bytes go to the address in the word just below them.
    const int32_t off = TOVIC_OPND_I32(SPOff_MemCopy_PrevDrf, Off);
    // Widened before the negation, so that an Off of INT_MIN gives 2147483648 instead of
    // overflowing. A positive Off gives a negative length, which is refused before any address is
    // formed.
    const int64_t length = -int64_t{off};
    if (TOVIC_UNLIKELY(length < 0)) ThrowNegativeLength(static_cast<int32_t>(length));
    const uint32_t sourceAddress = Offset(Addr(r.SP), off);
    const uint8_t *source = CheckedBlock(c, sourceAddress, static_cast<uint64_t>(length));
    // With an Off of -8 the source is SP - 8 to SP, and the target address is read from the word
    // at SP - 12.
    uint8_t *target = CheckedBlock(c, LoadU32(c, sourceAddress - 4), static_cast<uint64_t>(length));
    MoveBlock(target, source, static_cast<size_t>(length));
    Advance<KVMOp::SPOff_MemCopy_PrevDrf>(r);
}

TOVIC_LENGTH_HANDLER(DPDrf_MemCopy_SLDrfDrf) {
    const uint8_t *source = CheckedBlock(c, r.DP, length);
    // The top word is used directly as the target address, with no further load through it.
    uint8_t *target = CheckedBlock(c, StackU32(r, 1), length);
    MoveBlock(target, source, length);
    Advance<KVMOp::DPDrf_MemCopy_SLDrfDrf>(r);
}

TOVIC_HANDLER(SLDrf_MemCopy_SLPDrf) {
    const uint32_t length = TOVIC_OPND_U32(SLDrf_MemCopy_SLPDrf, Length);
    // The top word is the source address and the second word the target address; neither is
    // removed.
    const uint8_t *source = CheckedBlock(c, StackU32(r, 1), length);
    uint8_t *target = CheckedBlock(c, StackU32(r, 2), length);
    MoveBlock(target, source, length);
    Advance<KVMOp::SLDrf_MemCopy_SLPDrf>(r);
}

TOVIC_HANDLER(DP_MemCopy_SLP) {
    // Into the block that ends just below the top word.
    const uint32_t length = TOVIC_OPND_U32(DP_MemCopy_SLP, Length);
    const uint8_t *source = CheckedBlock(c, r.DP, length);
    // With a Length of 8 the target runs from SP - 12 to SP - 4, so the top word at SP - 4 is not
    // touched.
    uint8_t *target = CheckedBlock(c, Addr(r.SP) - length - 4, length);
    MoveBlock(target, source, length);
    Advance<KVMOp::DP_MemCopy_SLP>(r);
}

TOVIC_LENGTH_HANDLER(DP_PushMem) {
    // The source may overlap the pushed bytes: it is read before they are written.
    const uint8_t *source = CheckedBlock(c, r.DP, length);
    Reserve(r, c, length);
    if (TOVIC_LIKELY(length == 4)) {
        WriteU32(r.SP - 4, ReadU32(source));
    } else if (length == 8) {
        WriteAs<uint64_t>(r.SP - 8, ReadAs<uint64_t>(source));
    } else if (length == 2) {
        // A unit, read in one access as the rows read it, so that a read the memory refuses
        // names the same address in every build.
        WriteU16(r.SP - 2, ReadU16(source));
    } else {
        std::memmove(r.SP - length, source, length);
    }
    Advance<KVMOp::DP_PushMem>(r);
}

// ---- Removal -------------------------------------------------------------------------------

TOVIC_HANDLER(RemoveBool) {
    Drop(r, c, 4);
    Advance<KVMOp::RemoveBool>(r);
}

TOVIC_HANDLER(E_RemoveBool) {
    // Carries a route but never takes it.
    Drop(r, c, 4);
    // A pending exception stays pending, and control goes on to the next instruction.
    Advance<KVMOp::E_RemoveBool>(r);
}

TOVIC_HANDLER(SL_Remove) {
    Drop(r, c, 4);
    Advance<KVMOp::SL_Remove>(r);
}

TOVIC_HANDLER(E_SL_Remove) {
    Drop(r, c, 4);
    // The word is dropped before the exception is looked at, so it is gone on both paths. Taking
    // the route replaces Advance.
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_SL_Remove::ExceptionJump);
    Advance<KVMOp::E_SL_Remove>(r);
}

TOVIC_LENGTH_HANDLER(Remove) {
    Drop(r, c, length);
    Advance<KVMOp::Remove>(r);
}

TOVIC_LENGTH_HANDLER(E_Remove) {
    Drop(r, c, length);
    // As in E_SL_Remove, the bytes are already off the stack when the route is taken, so the code
    // it leads to must not expect them there.
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_Remove::ExceptionJump);
    Advance<KVMOp::E_Remove>(r);
}
