// Type tests and casts over the class rows: the `is` test, the metatype of an object, the cast
// of a reference to another part of its object and the class test of a pending exception.
#pragma once

#include "vm/Interpreter.h"
#include "vm/ops/ObjectOps.h"

// Does `target` occur in any ancestor chain of the class of the row `objectClass`?
bool IsInClassChain(const KRunContext &c, uint32_t objectClass, uint32_t target);

// Where `target` lies among the chains of the class of the row `objectClass`.
struct KBaseOffset {
    enum KKind : uint8_t { Found = 0, Ambiguous = 1, Missing = 2 };
    KKind Kind = Missing;
    int32_t Offset = 0;  // Found: from the object part to the target part
};
KBaseOffset FindBaseOffset(const KRunContext &c, uint32_t objectClass, uint32_t target);

// Does the ancestor chain of the class's first row reach `target`? (The unhandled-exception
// report asks whether an object is an Exception.)
bool FirstChainReaches(const KRunContext &c, uint32_t classPointer, uint32_t target);

// The class pointer of an object part's row.
TOVIC_ALWAYS_INLINE uint32_t ClassOf(const KRunContext &c, uint32_t object) {
    return object + LoadU32(c, object + kObjClassLink);
}

// Is the object part `object` (not null) of the class `target`? Its own class is the common
// answer (a routine's return check asks it on every return) and is tested without the walk.
TOVIC_ALWAYS_INLINE bool IsOfClass(const KRunContext &c, uint32_t object, uint32_t target) {
    const uint32_t objectClass = ClassOf(c, object);
    return objectClass == target || IsInClassChain(c, objectClass, target);
}

TOVIC_HANDLER(Exception_Is) {
    // With nothing pending the answer is false.
    const uint32_t target = CodeRelative(r, TOVIC_OPND_I32(Exception_Is, AssemblyOff));
    const bool is = r.Exception != 0 && IsOfClass(c, r.Exception, target);
    SetStackU32(r, 1, is ? 1 : 0);
    Advance<KVMOp::Exception_Is>(r);
}

TOVIC_HANDLER(SLPRef_Is_SLRtti_SLPP) {
    // A null object is of no class.
    const uint32_t object = StackU32(r, 2);
    const bool is = object != 0 && IsOfClass(c, object, StackU32(r, 1));
    SetStackU32(r, 3, is ? 1 : 0);
    Advance<KVMOp::SLPRef_Is_SLRtti_SLPP>(r);
}

TOVIC_HANDLER(SLRef_2Rtti_SLPRef) {
    // The first row of the object's class, counted as a Metatype object; null gives null.
    const uint32_t object = StackU32(r, 1);
    uint32_t row = 0;
    if (object != 0) {
        const uint32_t classPointer = ClassOf(c, object);
        row = classPointer + LoadU32(c, classPointer + kRttiRealDelta);
        const uint32_t countAt = row + kRttiRefCount;
        Store32(c, countAt, LoadU32(c, countAt) + 1);
    }
    SetStackU32(r, 2, row);
    Advance<KVMOp::SLRef_2Rtti_SLPRef>(r);
}

TOVIC_HANDLER(E_DPDrfObj_Cast) {
    // The variable at DP then holds the target part; no count changes. Null stays null.
    const uint32_t object = LoadU32(c, r.DP);
    if (object == 0) return Advance<KVMOp::E_DPDrfObj_Cast>(r);
    const uint32_t target = CodeRelative(r, TOVIC_OPND_I32(E_DPDrfObj_Cast, AssemblyOff));
    const uint32_t objectClass = ClassOf(c, object);
    // A cast to the part's own class leaves the reference as it is.
    if (objectClass == target) return Advance<KVMOp::E_DPDrfObj_Cast>(r);
    const KBaseOffset base = FindBaseOffset(c, objectClass, target);
    if (TOVIC_LIKELY(base.Kind == KBaseOffset::Found)) {
        Store32(c, r.DP, Offset(object, base.Offset));
        return Advance<KVMOp::E_DPDrfObj_Cast>(r);
    }
    RaiseAtRoute(r, c,
                 base.Kind == KBaseOffset::Ambiguous ? KRaisedException::AmbiguousCast : KRaisedException::InvalidCast,
                 KVMOp_E_DPDrfObj_Cast::ExceptionJump);
}
