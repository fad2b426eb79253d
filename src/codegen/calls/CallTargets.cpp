#include "codegen/calls/CallTargets.h"

#include "codegen/expressions/OperandEmission.h"
#include "core/Kexceptions.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// DP (plus the this offset) pushed as an address or, with `op`/`offsetOp`, as a counted reference.
void PushDataPointer(KBuildParsingWork &work, KOperand &operand, int32_t thisOffset, KVMOp op, KVMOp offsetOp,
                     uint32_t offsetOperand) {
    const KInstruction instruction =
        thisOffset == 0 ? KInstruction(op) : WithOperand(offsetOp, offsetOperand, thisOffset);
    KInsertCursor::AtEnd(operand).Insert(work, instruction, KWindRecord::StackChange(4));
}

void PushAddress(KBuildParsingWork &work, KOperand &operand, int32_t thisOffset) {
    PushDataPointer(work, operand, thisOffset, KVMOp::DP_Push, KVMOp::DPOff_Push, KVMOp_DPOff_Push::Off);
}

// A value on the stack top: a reference is tested (a null raises ExceptionNoObject before the call,
// as a method call on it does) and moves to the member's part; a value-type value keeps its place,
// with the result slot and its address above it.
bool PushStackedValue(KBuildParsingWork &work, KOperand &operand, int32_t thisOffset, int32_t resultSize) {
    KInsertCursor end = KInsertCursor::AtEnd(operand);
    const KScriptClass *type = operand.StaticType;
    if (!IsValueClass(type)) {
        end.Insert(work, KInstruction(KVMOp::E_SLDrfNN_SetDP), KWindRecord::Routed());
        if (thisOffset != 0) end.Insert(work, WithOperand(KVMOp::SL_Inc, KVMOp_SL_Inc::Inc, thisOffset));
        return false;
    }
    end.Insert(work, WithOperand(KVMOp::SPOff_SetDP, KVMOp_SPOff_SetDP::Off, thisOffset - StackSizeOf(type)));
    end.Insert(work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, resultSize),
               KWindRecord::StackChange(resultSize));
    end.Insert(work, KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
    return true;
}

}  // namespace

void EmitOperandPush(KScriptEngine *engine, KBuildParsingWork &work, KOperand &operand, int32_t thisOffset) {
    if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
    if (!IsValueClass(operand.StaticType)) {
        if (operand.Unconstructed) {
            PushAddress(work, operand, thisOffset);
        } else if (operand.IsValue) {
            PushDataPointer(work, operand, thisOffset, KVMOp::DP_PushRef, KVMOp::DPOff_PushRef,
                            KVMOp_DPOff_PushRef::Off);
        } else {
            const KInstruction instruction =
                thisOffset == 0 ? KInstruction(KVMOp::E_DPDrfNN_PushRef)
                                : WithOperand(KVMOp::E_DPDrfNNOff_PushRef, KVMOp_E_DPDrfNNOff_PushRef::Off, thisOffset);
            KInsertCursor::AtEnd(operand).Insert(work, instruction, KWindRecord::Routed(4));
        }
    } else {
        if (operand.ObjectOffset != 0)
            KInsertCursor::AtEnd(operand).Insert(
                work, WithOperand(KVMOp::DPOff_IncObjCatcher, KVMOp_DPOff_IncObjCatcher::Off, -operand.ObjectOffset));
        PushAddress(work, operand, thisOffset);
    }
    operand.AddressPushed = 1;
}

bool PushCallTarget(KScriptEngine *engine, KBuildParsingWork &work, KOperand &target, int32_t thisOffset,
                    int32_t resultSize) {
    target.CallTargetResultSize = resultSize;
    switch (target.Kind) {
    case KOperand::OperandVariable:
        EmitOperandPush(engine, work, target, thisOffset);
        return false;
    case KOperand::OperandDataPointer:
        PushAddress(work, target, thisOffset);  // `this` is held by the call running: no count
        target.IsValue = 0;
        target.AddressPushed = 1;
        return false;
    case KOperand::OperandConstant:
    case KOperand::OperandValue:
        return PushStackedValue(work, target, thisOffset, resultSize);
    default:
        throw EKUnexpectedExecutionPoint();
    }
}
