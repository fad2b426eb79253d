// Calls, returns, jumps, the short-circuit operators, event invocation and the instructions that
// move, test and clear the pending script exception.
#pragma once

#include "vm/Interpreter.h"

// One step of an event invocation (E_PrepareCallEvent).
KRegs PrepareCallEvent(KRegs r, const KRunContext &c);
// Prints MessageUnhandledException for the pending exception: a string or the message of an exception between
// apostrophes, else the name of the object's class; nothing pending: an empty text.
void ReportUnhandledException(const KRunContext &c, uint32_t exception);
// PushCallVirtualAdress on a null object: MessageVmInternalError.
[[noreturn]] TOVIC_COLD void ThrowVirtualAddressOfNull();

// The virtual routine entry number `index` of the row an object part points to.
TOVIC_ALWAYS_INLINE uint32_t VirtualEntry(const KRunContext &c, uint32_t object, uint32_t index) {
    const uint32_t classPointer = object + LoadU32(c, object + kObjClassLink);
    return classPointer + kRttiVirtualEntries + kVirtualEntrySize * index;
}
TOVIC_ALWAYS_INLINE uint32_t VirtualRoutine(const KRunContext &c, uint32_t entry) {
    return entry + LoadU32(c, entry + kVirtualCodeLink);
}

// ---- Calls and returns ---------------------------------------------------------------------

TOVIC_HANDLER(Call) {
    PushFrame(r, c, Addr(r.IP) + KVMOp_Call::OpLength);
    Jump(r, c, TOVIC_OPND_I32(Call, AssemblyDelta));
}

TOVIC_HANDLER(PushCallAddress) {
    Push32(r, c, CodeRelative(r, TOVIC_OPND_I32(PushCallAddress, AssemblyDelta)));
    Advance<KVMOp::PushCallAddress>(r);
}

TOVIC_HANDLER(CallVirtual) {
    const uint32_t callerBP = r.BP;
    PushFrame(r, c, Addr(r.IP) + KVMOp_CallVirtual::OpLength);
    const uint32_t slot = Offset(r.BP, TOVIC_OPND_I32(CallVirtual, ThisOffset));
    const uint32_t object = LoadU32(c, slot);
    if (TOVIC_UNLIKELY(object == 0)) {
        // No call: the frame pair goes again and ExceptionNoObject returns after the call.
        r.SP -= 8;
        r.BP = callerBP;
        r = RaiseMachineException(r, c, KRaisedException::NoObject, KVMOp_CallVirtual::OpLength);
        return;
    }
    const uint32_t entry = VirtualEntry(c, object, TOVIC_OPND_U32(CallVirtual, Index));
    Store32(c, slot, object + LoadU32(c, entry + kVirtualThisDelta));
    JumpToAddress(r, c, VirtualRoutine(c, entry));
}

TOVIC_HANDLER(PushCallVirtualAdress) {
    const uint32_t object = StackU32(r, 1);
    if (TOVIC_UNLIKELY(object == 0)) ThrowVirtualAddressOfNull();
    const uint32_t entry = VirtualEntry(c, object, TOVIC_OPND_U32(PushCallVirtualAdress, Index));
    SetStackU32(r, 1, object + LoadU32(c, entry + kVirtualThisDelta));
    Push32(r, c, VirtualRoutine(c, entry));
    Advance<KVMOp::PushCallVirtualAdress>(r);
}

TOVIC_HANDLER(Return) {
    const uint32_t returnAddress = LoadU32(c, r.BP - 8);
    const uint32_t callerBP = LoadU32(c, r.BP - 4);
    Drop(r, c, 8);
    r.BP = callerBP;
    JumpToAddress(r, c, returnAddress);
}

TOVIC_HANDLER(ReturnThrow) {
    // Makes the object below the parameters pending and removes the parameters with the frame.
    const int32_t parameters = TOVIC_OPND_I32(ReturnThrow, ParametersStackSize);
    const int64_t removed = int64_t{parameters} + 8;
    if (TOVIC_UNLIKELY(removed < 0)) ThrowNegativeLength(parameters);
    const uint32_t exception = LoadU32(c, r.BP - static_cast<uint32_t>(parameters) - 8);
    const uint32_t returnAddress = LoadU32(c, r.BP - 8);
    const uint32_t callerBP = LoadU32(c, r.BP - 4);
    Drop(r, c, static_cast<uint64_t>(removed));
    r.Exception = exception;
    r.BP = callerBP;
    JumpToAddress(r, c, returnAddress);
}

TOVIC_HANDLER(E_PrepareCallEvent) { r = PrepareCallEvent(r, c); }

// ---- Jumps ---------------------------------------------------------------------------------

TOVIC_HANDLER(ShortJump) { Jump(r, c, TOVIC_OPND_I16(ShortJump, ShortJump)); }

TOVIC_HANDLER(Jump) { Jump(r, c, TOVIC_OPND_I32(Jump, Jump)); }

TOVIC_HANDLER(NoExceptionJump) {
    if (r.Exception != 0) return Advance<KVMOp::NoExceptionJump>(r);
    Jump(r, c, TOVIC_OPND_I32(NoExceptionJump, Jump));
}

TOVIC_HANDLER(SLBoolDrf_FalseJump__Remove) {
    Drop(r, c, 4);
    if (ReadU32(r.SP) != 0) return Advance<KVMOp::SLBoolDrf_FalseJump__Remove>(r);
    Jump(r, c, TOVIC_OPND_I32(SLBoolDrf_FalseJump__Remove, ShortJump));
}

TOVIC_HANDLER(E_SLBoolDrf_FalseJump__Remove) {
    Drop(r, c, 4);
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_SLBoolDrf_FalseJump__Remove::ExceptionJump);
    if (ReadU32(r.SP) != 0) return Advance<KVMOp::E_SLBoolDrf_FalseJump__Remove>(r);
    Jump(r, c, TOVIC_OPND_I32(E_SLBoolDrf_FalseJump__Remove, ShortJump));
}

// The left operand stays on the stack; the result slot below it is written only when the right
// operand is skipped.
TOVIC_HANDLER(LazyLogicalAnd) {
    if (StackU32(r, 1) != 0) return Advance<KVMOp::LazyLogicalAnd>(r);
    SetStackU32(r, 2, 0);
    Jump(r, c, TOVIC_OPND_I16(LazyLogicalAnd, Jump));
}

TOVIC_HANDLER(LazyLogicalOr) {
    if (StackU32(r, 1) == 0) return Advance<KVMOp::LazyLogicalOr>(r);
    SetStackU32(r, 2, 1);
    Jump(r, c, TOVIC_OPND_I16(LazyLogicalOr, Jump));
}

// The conditional operator: a true condition falls through to the first branch, a false one
// jumps; the condition stays on the stack.
TOVIC_HANDLER(ConditionalIf) {
    if (StackU32(r, 1) != 0) return Advance<KVMOp::ConditionalIf>(r);
    Jump(r, c, TOVIC_OPND_I16(ConditionalIf, Jump));
}

// ---- The pending exception (moved, never counted) ------------------------------------------

TOVIC_HANDLER(E_ExceptionJump) {
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_ExceptionJump::ExceptionJump);
    Advance<KVMOp::E_ExceptionJump>(r);
}

TOVIC_HANDLER(E_Throw) {
    Drop(r, c, 4);
    r.Exception = ReadU32(r.SP);
    if (TOVIC_UNLIKELY(r.Exception == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_Throw::ExceptionJump);
    TakeRoute(r, c, KVMOp_E_Throw::ExceptionJump);
}

TOVIC_HANDLER(Catch) {
    Store32(c, Offset(r.BP, TOVIC_OPND_I32(Catch, BPOff)), r.Exception);
    r.Exception = 0;
    Advance<KVMOp::Catch>(r);
}

TOVIC_HANDLER(Exception_PushHide) {
    Push32(r, c, r.Exception);
    r.Exception = 0;
    Advance<KVMOp::Exception_PushHide>(r);
}

TOVIC_HANDLER(Exception_Pop) {
    Drop(r, c, 4);
    r.Exception = ReadU32(r.SP);
    Advance<KVMOp::Exception_Pop>(r);
}

TOVIC_HANDLER(Exception_Drop) {
    r.Exception = 0;
    Advance<KVMOp::Exception_Drop>(r);
}

// ---- The start-up stub's report ------------------------------------------------------------

TOVIC_HANDLER(PopupUnhandledException) {
    // The exception stays pending: the stub's next instructions release it.
    ReportUnhandledException(c, r.Exception);
    Advance<KVMOp::PopupUnhandledException>(r);
}
