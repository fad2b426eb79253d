// Objects, reference counting and memory blocks: allocation and header initialisation, counted
// pushes and stores, the two-step releases that may run a destructor, and the Memory blocks.
#pragma once

#include <cstring>

#include "vm/Heap.h"
#include "vm/Interpreter.h"
#include "vm/Translator.h"
#include "vm/ops/ControlOps.h"

// ---- Counts --------------------------------------------------------------------------------

// True for a machine address inside the image (literals, prebuilt objects, class rows).
TOVIC_ALWAYS_INLINE bool IsImageAddress(const KRunContext &c, uint32_t address) {
    return address - c.Image < c.ImageEnd - c.Image;
}
// The reference count word of the whole object that contains the part `object`.
TOVIC_ALWAYS_INLINE uint32_t CountWordOf(const KRunContext &c, uint32_t object) {
    return object - LoadU32(c, object + kObjHeaderWord);
}
// +1 on the object's count.
TOVIC_ALWAYS_INLINE void AddReference(const KRunContext &c, uint32_t object) {
    const uint32_t countAt = CountWordOf(c, object);
    Store32(c, countAt, LoadU32(c, countAt) + 1);
}
// Releases one count kept at `countAt`: a count other than 1 goes down by one; a count of 1 is
// the last reference and stays, and the result says that the destructor must run. An object
// that lives in the image is never destroyed.
TOVIC_ALWAYS_INLINE bool CountDown(const KRunContext &c, uint32_t countAt) {
    const uint32_t count = LoadU32(c, countAt);
    if (TOVIC_LIKELY(count != 1)) {
        Store32(c, countAt, count - 1);
        return false;
    }
    return !IsImageAddress(c, countAt);
}
// Frees the block of an object whose constructor never ran.
void FreeUnconstructedObject(const KRunContext &c, uint32_t object);
// The same for a reference; null releases nothing. An object whose constructor never ran (its
// class link is still the 0 its allocation left, as when an argument of its construction threw)
// has no header and no destructor to run: its count word lies just before it, and its last
// release frees its block at once.
TOVIC_ALWAYS_INLINE bool ReleaseNeedsDestructor(const KRunContext &c, uint32_t object) {
    if (object == 0) return false;
    if (TOVIC_UNLIKELY(LoadU32(c, object + kObjClassLink) == 0) && !IsImageAddress(c, object)) {
        if (CountDown(c, object - kBlockToObject)) FreeUnconstructedObject(c, object);
        return false;
    }
    return CountDown(c, CountWordOf(c, object));
}

// The last release through any part destroys the whole object: the one whose count word the part
// shares (an embedded object's parts count on their owner's), entered through virtual routine 0 of
// its own row with the whole object as this. Inline: every last release of an object calls one.
struct KDestructorCall {
    uint32_t This;
    uint32_t Class;  // the whole object's class pointer as the release begins
    uint32_t Routine;
};
TOVIC_ALWAYS_INLINE KDestructorCall DestructorOf(const KRunContext &c, uint32_t object) {
    const uint32_t whole = CountWordOf(c, object) + kBlockToObject;
    const uint32_t entry = VirtualEntry(c, whole, 0);
    return {whole, entry - kRttiVirtualEntries, VirtualRoutine(c, entry)};
}
// The word of the class mirror (Environment.h) for the stack word at `slot`.
TOVIC_ALWAYS_INLINE uint8_t *ClassMirrorWord(const KRunContext &c, const uint8_t *slot) {
    return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(slot) + c.ClassMirrorDistance);
}
// Writes the frame of a destructor call from the slot `self` of its this argument on, and keeps
// the whole object's class in the slot's mirror word: the second half names it when the destructor
// keeps a reference, after the destructors of the object's parents gave it their class links.
TOVIC_ALWAYS_INLINE void WriteDestructorFrame(KRegs &r, const KRunContext &c, const KDestructorCall &call,
                                              uint8_t *self, uint32_t returnAddress) {
    WriteU32(self, call.This);
    WriteU32(ClassMirrorWord(c, self), call.Class);
    WriteU32(self + 4, returnAddress);
    WriteU32(self + 8, r.BP);
}
// Calls the destructor of `object` with it pushed as the this argument; it returns to
// `returnAddress` (the second half of the release).
TOVIC_ALWAYS_INLINE void CallDestructorPushing(KRegs &r, const KRunContext &c, const KDestructorCall &call,
                                               uint32_t returnAddress) {
    Reserve(r, c, 12);
    WriteDestructorFrame(r, c, call, r.SP - 12, returnAddress);
    r.BP = Addr(r.SP);
    JumpToAddress(r, c, call.Routine);
}
// Calls the destructor of the object on top of the stack, whose slot becomes its this argument.
TOVIC_ALWAYS_INLINE void CallDestructorOnTop(KRegs &r, const KRunContext &c, const KDestructorCall &call,
                                             uint32_t returnAddress) {
    Reserve(r, c, 8);
    WriteDestructorFrame(r, c, call, r.SP - 12, returnAddress);
    r.BP = Addr(r.SP);
    JumpToAddress(r, c, call.Routine);
}
// Frees the block of a destroyed object, the word at `slot` (MessageVmInternalError when it is not
// a live heap block). A destructor that left its object referenced (a count above 1) ends the run
// with MessageDestructorKeptObject, naming the class kept in the slot's mirror word, and the block
// stays.
void FreeObjectBlock(const KRunContext &c, const uint8_t *slot);

// A destructor that only hides and restores the pending exception (the translated form marks it:
// KFusedOp::QuietDestructor) is run inline by the release that calls it: the frame and the
// exception word it pushes are written where the call writes them, the registers are left as its
// Return leaves them, and the release's second half runs at once. `frame` is what the call
// reserves (the object pushed, or already on top); the body pushes one word more. Where the stack
// would not hold that, or the return would leave the code, the call runs as usual and fails as
// it does. A release whose second half does not follow it never comes here: the translator gives
// it an entry of its own (kReleaseCallingDispatch), which calls the destructor.
TOVIC_ALWAYS_INLINE bool IsQuietDestructor(const KRunContext &c, uint32_t routine) {
    const uint32_t offset = routine - Addr(c.CodeBegin);
    return c.Translated != nullptr && offset < c.CodeSize &&
           c.Translated[offset] == FusedDispatch(KFusedOp::QuietDestructor);
}
template <KVMOp second, uint32_t frame>
TOVIC_ALWAYS_INLINE bool RunQuietDestructor(KRegs &r, const KRunContext &c, const KDestructorCall &call,
                                            uint32_t returnAddress) {
    if (!IsQuietDestructor(c, call.Routine) ||
        !StackHoldsRun<0, static_cast<int32_t>(frame + 4)>(r.SP, c) ||
        returnAddress - Addr(c.CodeBegin) >= c.CodeSize)
        return false;
    uint8_t *const bp = r.SP + frame;  // the BP of the destructor's frame
    WriteDestructorFrame(r, c, call, bp - 12, returnAddress);
    WriteU32(bp, r.Exception);  // the hidden exception, popped again
    r.SP = bp - 8;              // the object stays on top for the second half
    r.IP = Host(c, returnAddress);
    Exec<second>(r, c);
    return true;
}

// IP past a first half and the second half that follows it.
template <KVMOp first, KVMOp second> TOVIC_ALWAYS_INLINE void SkipTail(KRegs &r) {
    r.IP += kVMOpSize[VMOpByte(first)] + kVMOpSize[VMOpByte(second)];
}
// Return address of a destructor called by the current instruction: its second half.
template <KVMOp first> TOVIC_ALWAYS_INLINE uint32_t TailAddress(const KRegs &r) {
    return Addr(r.IP) + kVMOpSize[VMOpByte(first)];
}
// Releases `object` for the first half `first`: a last reference calls the destructor with the
// object pushed, which returns into the second half (ReleaseSecondHalf); otherwise both halves are
// skipped.
template <KVMOp first>
TOVIC_ALWAYS_INLINE void ReleasePushing(KRegs &r, const KRunContext &c, uint32_t object) {
    constexpr KVMOp second = ReleaseSecondHalf(first);
    static_assert(second != first, "a release's first half");
    if (ReleaseNeedsDestructor(c, object)) {
        const KDestructorCall call = DestructorOf(c, object);
        if (RunQuietDestructor<second, 12>(r, c, call, TailAddress<first>(r))) return;
        CallDestructorPushing(r, c, call, TailAddress<first>(r));
    } else {
        SkipTail<first, second>(r);
    }
}

// ---- Allocation and header initialisation --------------------------------------------------

TOVIC_HANDLER(AllocateObject_PushRef) {
    const uint32_t block = c.Heap->Allocate(TOVIC_OPND_U32(AllocateObject_PushRef, Size));
    if (TOVIC_UNLIKELY(block == 0)) ThrowMachineOutOfMemory();
    Store32(c, block, 1);
    r.DP = block + kBlockToObject;
    Push32(r, c, r.DP);
    Advance<KVMOp::AllocateObject_PushRef>(r);
}

// Header of the object part `object` from the class row at `classPointer`: the class link always,
// the header word (the distance to the whole object's count word) only while it is still the 0 of
// a fresh allocation. A constructor or destructor of a later parent re-initialises its parts with
// its own rows while they lie inside a bigger object; the whole object's header word must stay, or
// the part's count word would be read at the wrong place while that code runs.
TOVIC_ALWAYS_INLINE void InitHeader(const KRunContext &c, uint32_t object, uint32_t classPointer) {
    if (LoadU32(c, object + kObjHeaderWord) == 0)
        Store32(c, object + kObjHeaderWord, LoadU32(c, classPointer + kRttiDeltaToWholeHeader));
    Store32(c, object + kObjClassLink, classPointer - object);
}

TOVIC_HANDLER(AssemblyOffRtti_Init_BPOffDrfObj) {
    const uint32_t classPointer = CodeRelative(r, TOVIC_OPND_I32(AssemblyOffRtti_Init_BPOffDrfObj, AssemblyOff));
    const uint32_t object = LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(AssemblyOffRtti_Init_BPOffDrfObj, BOOff)));
    InitHeader(c, object, classPointer);
    Advance<KVMOp::AssemblyOffRtti_Init_BPOffDrfObj>(r);
}

TOVIC_HANDLER(AssemblyOffRtti_Init_BPOffDrf_OffObj) {
    const uint32_t classPointer = CodeRelative(r, TOVIC_OPND_I32(AssemblyOffRtti_Init_BPOffDrf_OffObj, AssemblyOff));
    const uint32_t whole = LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(AssemblyOffRtti_Init_BPOffDrf_OffObj, BOOff)));
    InitHeader(c, Offset(whole, TOVIC_OPND_I32(AssemblyOffRtti_Init_BPOffDrf_OffObj, Off)), classPointer);
    Advance<KVMOp::AssemblyOffRtti_Init_BPOffDrf_OffObj>(r);
}

// ---- Counted pushes and stores -------------------------------------------------------------

TOVIC_HANDLER(E_DPDrfNN_PushRef) {
    r.DP = LoadU32(c, r.DP);
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_DPDrfNN_PushRef::ExceptionJump);
    Push32(r, c, r.DP);
    AddReference(c, r.DP);
    Advance<KVMOp::E_DPDrfNN_PushRef>(r);
}

TOVIC_HANDLER(E_DPDrfNNOff_PushRef) {
    r.DP = LoadU32(c, r.DP);
    if (TOVIC_UNLIKELY(r.DP == 0))
        return RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_DPDrfNNOff_PushRef::ExceptionJump);
    const uint32_t part = Offset(r.DP, TOVIC_OPND_I32(E_DPDrfNNOff_PushRef, Off));
    Push32(r, c, part);
    AddReference(c, part);
    Advance<KVMOp::E_DPDrfNNOff_PushRef>(r);
}

TOVIC_HANDLER(DPDrf_SafePushRef) {
    r.DP = LoadU32(c, r.DP);
    Push32(r, c, r.DP);
    if (r.DP != 0) AddReference(c, r.DP);
    Advance<KVMOp::DPDrf_SafePushRef>(r);
}

TOVIC_HANDLER(DP_PushRef) {
    Push32(r, c, r.DP);
    AddReference(c, r.DP);
    Advance<KVMOp::DP_PushRef>(r);
}

TOVIC_HANDLER(DPOff_PushRef) {
    const uint32_t part = Offset(r.DP, TOVIC_OPND_I32(DPOff_PushRef, Off));
    Push32(r, c, part);
    AddReference(c, part);
    Advance<KVMOp::DPOff_PushRef>(r);
}

TOVIC_HANDLER(PushStringRef) {
    const uint32_t literal = CodeRelative(r, TOVIC_OPND_I32(PushStringRef, AssemblyOff));
    Push32(r, c, literal);
    AddReference(c, literal);
    Advance<KVMOp::PushStringRef>(r);
}

TOVIC_HANDLER(AssemblyOff_PushRef) {
    const uint32_t object = CodeRelative(r, TOVIC_OPND_I32(AssemblyOff_PushRef, AssemblyOff));
    Push32(r, c, object);
    AddReference(c, object);
    Advance<KVMOp::AssemblyOff_PushRef>(r);
}

TOVIC_HANDLER(DP_AssignRef_SL) {
    SetStackU32(r, 1, r.DP);
    AddReference(c, r.DP);
    Advance<KVMOp::DP_AssignRef_SL>(r);
}

TOVIC_HANDLER(DPDrf_SafeAssignRef_SLP) {
    r.DP = LoadU32(c, r.DP);
    SetStackU32(r, 2, r.DP);
    if (r.DP != 0) AddReference(c, r.DP);
    Advance<KVMOp::DPDrf_SafeAssignRef_SLP>(r);
}

TOVIC_HANDLER(DP_AssignRef_SLP) {
    SetStackU32(r, 2, r.DP);
    AddReference(c, r.DP);
    Advance<KVMOp::DP_AssignRef_SLP>(r);
}

TOVIC_HANDLER(Null_Assign_SLDrf) {
    Store32(c, StackU32(r, 1), 0);
    Advance<KVMOp::Null_Assign_SLDrf>(r);
}

TOVIC_HANDLER(DPOffSafeDrf_IncRefCatcher) {
    const uint32_t object = LoadU32(c, Offset(r.DP, TOVIC_OPND_I32(DPOffSafeDrf_IncRefCatcher, Off)));
    if (object != 0) AddReference(c, object);
    Advance<KVMOp::DPOffSafeDrf_IncRefCatcher>(r);
}

TOVIC_HANDLER(DPOff_IncObjCatcher) {
    AddReference(c, Offset(r.DP, TOVIC_OPND_I32(DPOff_IncObjCatcher, Off)));
    Advance<KVMOp::DPOff_IncObjCatcher>(r);
}

// ---- Releases: second halves (the destroyed object is on top) -------------------------------

TOVIC_HANDLER(DestructorTail_2) {
    Drop(r, c, 4);
    FreeObjectBlock(c, r.SP);
    Advance<KVMOp::DestructorTail_2>(r);
}

TOVIC_HANDLER(E_DestructorTail_2) {
    Drop(r, c, 4);
    FreeObjectBlock(c, r.SP);
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_DestructorTail_2::ExceptionJump);
    Advance<KVMOp::E_DestructorTail_2>(r);
}

// ---- Releases: first halves ----------------------------------------------------------------
// The new value is loaded and counted first, then stored, then the old value is released, so
// assigning a variable its own object never destroys it.

TOVIC_HANDLER(DPDrf_SafeAssignRef2Ref_SLDrf_1) {
    const uint32_t variable = StackU32(r, 1);
    r.DP = LoadU32(c, r.DP);
    if (r.DP != 0) AddReference(c, r.DP);
    const uint32_t old = LoadU32(c, variable);
    Store32(c, variable, r.DP);
    ReleasePushing<KVMOp::DPDrf_SafeAssignRef2Ref_SLDrf_1>(r, c, old);
}

TOVIC_HANDLER(SLDrf_SafeAssignRef2Ref_SLPDrf_1) {
    const uint32_t variable = StackU32(r, 2);
    r.DP = LoadU32(c, StackU32(r, 1));
    if (r.DP != 0) AddReference(c, r.DP);
    const uint32_t old = LoadU32(c, variable);
    Store32(c, variable, r.DP);
    ReleasePushing<KVMOp::SLDrf_SafeAssignRef2Ref_SLPDrf_1>(r, c, old);
}

TOVIC_HANDLER(DP_AssignRef2Ref_SLDrf_1) {
    const uint32_t variable = StackU32(r, 1);
    AddReference(c, r.DP);
    const uint32_t old = LoadU32(c, variable);
    Store32(c, variable, r.DP);
    ReleasePushing<KVMOp::DP_AssignRef2Ref_SLDrf_1>(r, c, old);
}

TOVIC_HANDLER(SL_Assign2Ref_SLPDrf__SL_Nulling_1) {
    const uint32_t variable = StackU32(r, 2);
    const uint32_t old = LoadU32(c, variable);
    Store32(c, variable, StackU32(r, 1));  // moved: no count change
    SetStackU32(r, 1, 0);
    ReleasePushing<KVMOp::SL_Assign2Ref_SLPDrf__SL_Nulling_1>(r, c, old);
}

TOVIC_HANDLER(Null_Assign2Ref_SLDrf_1) {
    const uint32_t variable = StackU32(r, 1);
    const uint32_t old = LoadU32(c, variable);
    Store32(c, variable, 0);
    ReleasePushing<KVMOp::Null_Assign2Ref_SLDrf_1>(r, c, old);
}

TOVIC_HANDLER(DPOffSafeDrf_DecRefCatcher_1) {
    // The field keeps its value.
    const uint32_t object = LoadU32(c, Offset(r.DP, TOVIC_OPND_I32(DPOffSafeDrf_DecRefCatcher_1, Off)));
    ReleasePushing<KVMOp::DPOffSafeDrf_DecRefCatcher_1>(r, c, object);
}

TOVIC_HANDLER(BPOffDrf_SafeRefRemove_1) {
    // The variable keeps its value.
    const uint32_t object = LoadU32(c, Offset(r.BP, TOVIC_OPND_I32(BPOffDrf_SafeRefRemove_1, Off)));
    ReleasePushing<KVMOp::BPOffDrf_SafeRefRemove_1>(r, c, object);
}

// The forms whose released reference is the stack top: when `destroy`, the destructor is
// called with that slot as its this argument and returns into the second half;
// otherwise the slot goes and both halves are skipped, or, for a checked form (its second half
// is E_DestructorTail_2), its route is taken with an exception pending.
template <KVMOp first>
TOVIC_ALWAYS_INLINE void ReleaseOnTop(KRegs &r, const KRunContext &c, bool destroy) {
    constexpr KVMOp second = ReleaseSecondHalf(first);
    static_assert(second != first, "a release's first half");
    if (destroy) {
        const KDestructorCall call = DestructorOf(c, StackU32(r, 1));  // the frame puts call.This in the slot
        if (RunQuietDestructor<second, 8>(r, c, call, TailAddress<first>(r))) return;
        CallDestructorOnTop(r, c, call, TailAddress<first>(r));
        return;
    }
    Drop(r, c, 4);
    if constexpr (second == KVMOp::E_DestructorTail_2) {
        static_assert(RouteOperandAt(first) != 0, "a checked release carries a route");
        if (r.Exception != 0) return TakeRoute(r, c, RouteOperandAt(first));
    }
    SkipTail<first, second>(r);
}

TOVIC_HANDLER(SL_SafeRefRemove_1) {
    ReleaseOnTop<KVMOp::SL_SafeRefRemove_1>(r, c, ReleaseNeedsDestructor(c, StackU32(r, 1)));
}

TOVIC_HANDLER(E_SL_SafeRefRemove_1) {
    ReleaseOnTop<KVMOp::E_SL_SafeRefRemove_1>(r, c,
                                                                         ReleaseNeedsDestructor(c, StackU32(r, 1)));
}

// Releases the whole object that contains the embedded part at SL + Off; when its destructor
// must run, SL is replaced by the whole object.
TOVIC_ALWAYS_INLINE bool ReleaseContainer(KRegs &r, const KRunContext &c, int32_t off) {
    const uint32_t part = StackU32(r, 1);
    if (part == 0) return false;
    const uint32_t countAt = CountWordOf(c, Offset(part, off));
    if (!CountDown(c, countAt)) return false;
    SetStackU32(r, 1, countAt + kBlockToObject);
    return true;
}

TOVIC_HANDLER(SLSafeDrfOff_DecObjCatcher__SL_Remove_1) {
    ReleaseOnTop<KVMOp::SLSafeDrfOff_DecObjCatcher__SL_Remove_1>(
        r, c, ReleaseContainer(r, c, TOVIC_OPND_I32(SLSafeDrfOff_DecObjCatcher__SL_Remove_1, Off)));
}

TOVIC_HANDLER(E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1) {
    ReleaseOnTop<KVMOp::E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1>(
        r, c, ReleaseContainer(r, c, TOVIC_OPND_I32(E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1, Off)));
}

// ---- Memory blocks (raw heap blocks; the operands stay on the stack) ------------------------

TOVIC_HANDLER(ReallocateMem_SLPP) {
    // As realloc: a null block makes a new one; without room the result is 0 and the block stays.
    uint32_t block = 0;
    const KHeapResult result = c.Heap->Reallocate(StackU32(r, 2), CheckedLength(StackI32(r, 1)), block);
    if (TOVIC_UNLIKELY(result != KHeapResult::kOk && result != KHeapResult::kExhausted))
        ThrowHeapFault(u"ReallocateMem_SLPP", result);
    SetStackU32(r, 3, block);
    Advance<KVMOp::ReallocateMem_SLPP>(r);
}

TOVIC_HANDLER(FreeMem) {
    const KHeapResult result = c.Heap->Free(StackU32(r, 1));
    if (TOVIC_UNLIKELY(result != KHeapResult::kOk)) ThrowHeapFault(u"FreeMem", result);
    Advance<KVMOp::FreeMem>(r);
}

TOVIC_HANDLER(SLPPDrf_MemMoveSLInt_SLPDrf) {
    const uint32_t length = CheckedLength(StackI32(r, 1));
    uint8_t *target = CheckedBlock(c, StackU32(r, 2), length);
    const uint8_t *source = CheckedBlock(c, StackU32(r, 3), length);
    std::memmove(target, source, length);
    Advance<KVMOp::SLPPDrf_MemMoveSLInt_SLPDrf>(r);
}

TOVIC_HANDLER(Nulling_SLPPDrf_SLPInt) {
    const uint32_t length = CheckedLength(StackI32(r, 1));
    std::memset(CheckedBlock(c, StackU32(r, 2), length), 0, length);
    Advance<KVMOp::Nulling_SLPPDrf_SLPInt>(r);
}
