#include "codegen/expressions/OperandRelease.h"

#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/StructFieldCode.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// One release step in its plain form (a delta record) or its routed form.
struct KReleaseStep {
    KVMOp Plain;
    KVMOp Routed;
};

const KReleaseStep DropCountedReference{KVMOp::SL_SafeRefRemove_1, KVMOp::E_SL_SafeRefRemove_1};
const KReleaseStep DropOwnerCount{KVMOp::SLSafeDrfOff_DecObjCatcher__SL_Remove_1,
                                  KVMOp::E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1};
const KReleaseStep DropWord{KVMOp::SL_Remove, KVMOp::E_SL_Remove};
const KReleaseStep DropBytes{KVMOp::Remove, KVMOp::E_Remove};
const KReleaseStep DestructorTail{KVMOp::DestructorTail_2, KVMOp::E_DestructorTail_2};

class KReleaser {
public:
    KReleaser(KBuildParsingWork &work, int32_t &cursor, bool routed) : work(work), cursor(cursor), routed(routed) {}

    // The step releasing `bytes` stack bytes; `operand` names its int32 operand ("Off", "Length")
    // when it has one.
    void Release(const KReleaseStep &step, int32_t bytes, const char *operand = nullptr, int64_t value = 0) {
        const KVMOp op = routed ? step.Routed : step.Plain;
        KInstruction instruction(op);
        if (operand != nullptr) instruction.Set(FindOperand(op, operand)->Offset, value);
        const KWindRecord record = routed ? KWindRecord::Routed(-bytes) : KWindRecord::StackChange(-bytes);
        KInsertCursor(cursor).Insert(work, instruction, record);
    }
    // A release that may call a destructor, and the tail that must follow it.
    void ReleaseWithTail(const KReleaseStep &step, const char *operand = nullptr, int64_t value = 0) {
        Release(step, 4, operand, value);
        Release(DestructorTail, 0);
    }

private:
    KBuildParsingWork &work;
    int32_t &cursor;
    bool routed;
};

// The release code of a value runs from `head` to `end`, where its bytes' removal goes. The code
// inserted at `head` moved the landing marks there behind it: they come back in front of it (with
// none, one is placed there), so that an exception raised while the value is live releases the
// references it holds before its bytes go. Nothing between `head` and `end` has a record.
void LandInFrontOfRelease(KRtStackWind &routes, int32_t head, int32_t end) {
    if (!routes.MoveMarks(end, head)) routes.InsertMark(head);
}

// A value-type value of `size` bytes on the stack top: its fields' references, then its bytes.
void ReleaseValue(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, const KScriptClass *type,
                  bool routed) {
    const int32_t size = StackSizeOf(type);
    const int32_t head = cursor;
    if (EmitStructFieldRelease(engine, *work.Code, cursor, work.Routes.get(), type)) {
        // DP at the value while its fields are released, in front of those releases.
        int32_t at = head;
        InsertInstruction(*work.Code, work.Routes.get(), at,
                          WithOperand(KVMOp::SPOff_SetDP, KVMOp_SPOff_SetDP::Off, -size));
        cursor += at - head;
        if (work.Routes) LandInFrontOfRelease(*work.Routes, head, cursor);
    }
    KReleaser(work, cursor, routed).Release(DropBytes, size, "Length", size);
}

}  // namespace

void ReleaseOperand(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, int slot, bool routed) {
    const KOperand &operand = work.Operands[slot];
    KReleaser releaser(work, cursor, routed);
    switch (operand.Kind) {
    case KOperand::OperandVariable:
    case KOperand::OperandField:  // its address was pushed
        if (operand.ObjectOffset != 0)
            releaser.ReleaseWithTail(DropOwnerCount, "Off", -operand.ObjectOffset);
        else
            releaser.Release(DropWord, 4);
        return;
    case KOperand::OperandConstant:
    case KOperand::OperandValue: {
        const KScriptClass *type = operand.StaticType;
        if (!IsValueClass(type))
            releaser.ReleaseWithTail(DropCountedReference);
        else if (operand.Kind == KOperand::OperandConstant)
            releaser.Release(DropBytes, StackSizeOf(type), "Length", StackSizeOf(type));
        else
            ReleaseValue(engine, work, cursor, type, routed);
        return;
    }
    case KOperand::OperandProperty: {
        const KScriptClass::KProperty *property = operand.Member.Property;
        if ((property->Flags & KScriptClass::PropertyStatic) != 0) return;
        ReleaseAccessorObject(engine, work, cursor, ObjectSlotBelow(work, slot), property->PartOffset);
        return;
    }
    case KOperand::OperandIndexer:
        ReleaseAccessorObject(engine, work, cursor, ObjectSlotBelow(work, slot), operand.Member.Indexer->PartOffset);
        return;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

void InsertOperandRelease(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, const KOperand &operand,
                          int32_t thisOffset) {
    (void)engine;
    KReleaser releaser(work, cursor, true);
    if (operand.Unconstructed)
        releaser.Release(DropWord, 4);  // pushed without a count
    else if (!IsValueClass(operand.StaticType))
        releaser.ReleaseWithTail(DropCountedReference);
    else if (operand.ObjectOffset != 0)
        releaser.ReleaseWithTail(DropOwnerCount, "Off", -(int64_t(operand.ObjectOffset) + thisOffset));
    else
        releaser.Release(DropWord, 4);
}

void ReleaseAccessorObject(KScriptEngine *engine, KBuildParsingWork &work, int32_t &cursor, int objectSlot,
                           int32_t thisOffset) {
    const KOperand &object = work.Operands[objectSlot];
    switch (object.Kind) {
    case KOperand::OperandVariable:
        InsertOperandRelease(engine, work, cursor, object, thisOffset);
        return;
    case KOperand::OperandDataPointer:  // pushed without a count
        KReleaser(work, cursor, true).Release(DropWord, 4);
        return;
    case KOperand::OperandConstant:
    case KOperand::OperandValue:
        if (IsValueClass(object.StaticType)) {
            const int32_t above = object.CallTargetResultSize + 4;  // the result slot and the copy's address
            KReleaser(work, cursor, false).Release(DropBytes, above, "Length", above);
        }
        ReleaseOperand(engine, work, cursor, objectSlot, true);
        return;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}
