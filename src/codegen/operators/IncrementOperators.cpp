// "++" and "--", prefix and postfix, in place through DP: a pointer variable steps by its element
// size, an int or double variable through the built-in increment members. The prefix forms change
// the variable before its value is pushed, the postfix forms after; a lone statement "x++;" pushes
// nothing.
#include "codegen/operators/IncrementOperators.h"

#include <functional>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/IntrinsicEmission.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/operators/OperatorPrecedence.h"
#include "codegen/operators/OperatorSupport.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "parser/OperatorTable.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;
// Inserts the change of the variable at a code position and moves the position past it.
using KInPlaceStep = std::function<void(int32_t &position)>;

bool IsPrefix(int op) noexcept { return op == OpPreIncrement || op == OpPreDecrement; }
bool IsIncrement(int op) noexcept { return op == OpPreIncrement || op == OpPostIncrement; }

// Only a variable or a field whose address is still to be had can change in place. An operand that
// is the result of an assignment has its address on the stack and no longer in DP.
void CheckChangeable(KScriptEngine *engine, const KOperand &operand, const KBuildParsingWork::KOpStackItem &op) {
    if (operand.Kind != KOperand::OperandVariable && operand.Kind != KOperand::OperandField)
        engine->Diagnostics->ReportErrorAt(FillText(IncrementNeedsVariable, OperatorSymbolText(engine, op)), *op.Item);
    if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
}

// Runs `step` where DP addresses the operand: at the end of a variable's code, but for a field
// while its object is still held, before the object's release (the field's AccessPosition).
void ChangeInPlace(KOperand &operand, bool field, const KInPlaceStep &step) {
    if (!field) return step(operand.CodePosition);
    const int32_t before = operand.AccessPosition;
    step(operand.AccessPosition);
    operand.CodePosition += operand.AccessPosition - before;
}

KInPlaceStep PointerStep(KBuildParsingWork &work, int op, const KScriptClass *pointer) {
    const KInstruction instruction =
        IsIncrement(op) ? WithOperand(KVMOp::DPDrf_IntAddValue, KVMOp_DPDrf_IntAddValue::Value, PointerElementSize(pointer))
                        : WithOperand(KVMOp::DPDrf_IntSubtractValue, KVMOp_DPDrf_IntSubtractValue::Value,
                                      PointerElementSize(pointer));
    return [&work, instruction](int32_t &position) {
        InsertInstruction(*work.Code, work.Routes.get(), position, instruction);
    };
}

// The built-in increment member of the operand's class ("++"/"--" are not overloadable, so only the
// intrinsic members of int and double are found).
KInPlaceStep MemberStep(KBuildParsingWork &work, const KScriptLookup &member) {
    const IntrinsicEmitter emitter = IntrinsicEmitterOf(SelectedRoutineEntry(member).Routine->Intrinsic);
    if (emitter == nullptr) throw EKUnexpectedExecutionPoint();
    return [&work, emitter](int32_t &position) { EmitIntrinsic(*emitter, work, position); };
}

}  // namespace

void ApplyIncrementDecrement(KScriptEngine *engine, KBuildParsingWork &work, int index, int slot, bool discard,
                             bool final) {
    const KBuildParsingWork::KOpStackItem op = work.Operators[index];
    KScriptClass *type = OperandClass(work.Operands[slot]);
    KInPlaceStep step;
    if (type->Pointee != nullptr) {
        CheckChangeable(engine, work.Operands[slot], op);
        step = PointerStep(work, op.Operator, type);
    } else {
        // The selection first: a class without the operator is reported as such.
        const KScriptLookup member = SelectOperatorMember(engine, work, index, {type});
        CheckChangeable(engine, work.Operands[slot], op);
        step = MemberStep(work, member);
    }
    const bool field = work.Operands[slot].Kind == KOperand::OperandField;
    // The value of a lone "x++;" is never pushed.
    const bool dropped = discard && final && work.Operators.Count() == 1;
    if (IsPrefix(op.Operator)) ChangeInPlace(work.Operands[slot], field, step);
    if (!dropped) MaterializeOperand(engine, work, slot, KScriptLocalVars::ModifierNone);
    if (!IsPrefix(op.Operator)) ChangeInPlace(work.Operands[slot], field, step);
    if (dropped) work.Operands.Delete(slot);
}
