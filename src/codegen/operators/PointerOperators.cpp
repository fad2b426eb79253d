// The operators on pointers and variables that write their own code: pointer arithmetic scaled by
// the element size, the address of a variable or field, the dereference of a pointer, and the
// refusal of every other unary operator on a pointer.
#include "codegen/operators/PointerOperators.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "codegen/operators/OperatorPrecedence.h"
#include "codegen/operators/OperatorSupport.h"
#include "core/Kexceptions.h"
#include "model/ScriptClass.h"
#include "parser/OperatorTable.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;
constexpr int ByValue = KScriptLocalVars::ModifierNone;

int32_t Append(KBuildParsingWork &work, const KInstruction &instruction, KWindRecord record = {}) {
    return AppendInstruction(*work.Code, work.Routes.get(), instruction, record);
}

// The instruction of pointer arithmetic, or none (KVMOp::Nop) when the operands are no pointer
// arithmetic: pointer + int, pointer - int, pointer - pointer of one class.
KVMOp PointerArithmeticOp(KScriptEngine *engine, int op, const KScriptClass *left, const KScriptClass *right) {
    if (left->Pointee == nullptr || (op != OpAdd && op != OpSubtract)) return KVMOp::Nop;
    if (right == engine->ClassInt) return op == OpAdd ? KVMOp::SLP_SLIntMultiplyOff_SLP : KVMOp::SLP_SLIntMultiplyMinusOff_SLP;
    if (op == OpSubtract && right == left) return KVMOp::SLP_SLSubtractDivide_SLP;
    return KVMOp::Nop;
}

// The operand becomes a variable addressed through DP: the pointee of the pointer it held.
void BecomePointee(KBuildParsingWork &work, KOperand &operand, const KScriptLexeme &at, KScriptClass *pointee,
                   int32_t lastDataPointerOp) {
    operand.Kind = KOperand::OperandVariable;
    operand.SourceRange.Begin = at.Begin;
    operand.CodePosition = work.Code->End();
    operand.AddressPushed = 0;
    operand.LastDataPointerOp = lastDataPointerOp;
    operand.StaticType = pointee;
    operand.IsValue = IsValueClass(pointee) ? 1 : 0;
    operand.ObjectOffset = 0;
}

// "&" of what is no variable; a field that holds its object in place (declared in constructor form)
// holds no reference to point at, and is refused at the field, as "=" refuses it.
[[noreturn]] void ReportNotVariable(KScriptEngine *engine, const KBuildParsingWork::KOpStackItem &op,
                                    const KScriptLexeme &at) {
    engine->Diagnostics->ReportErrorAt(FillText(OperatorNeedsVariable, OperatorSymbolText(engine, op)), at);
}

}  // namespace

bool ApplyPointerArithmetic(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right) {
    KScriptClass *pointer = OperandClass(work.Operands[left]);
    const int op = work.Operators[index].Operator;
    const KVMOp instruction = PointerArithmeticOp(engine, op, pointer, OperandClass(work.Operands[right]));
    if (instruction == KVMOp::Nop) return false;

    const KScriptLexeme rightRange = work.Operands[right].SourceRange;
    MaterializeOperand(engine, work, right, ByValue);
    MaterializeOperand(engine, work, left, ByValue);
    right = work.Operands.Count() - 1;  // a property read on the left took its member record away
    // Multiplier and Divider share the offset: the element size scales either way.
    Append(work, WithOperand(instruction, KVMOp_SLP_SLIntMultiplyOff_SLP::Multiplier, PointerElementSize(pointer)));
    int32_t cursor = work.Code->End();
    work.Routes->InsertMark(cursor);
    ReleaseOperand(engine, work, cursor, right, true);

    KScriptClass *result = instruction == KVMOp::SLP_SLSubtractDivide_SLP ? engine->ClassInt : pointer;
    KOperand &sum = work.Operands[left];
    sum.Kind = KOperand::OperandValue;
    sum.SourceRange.End = rightRange.End;
    sum.StaticType = result;
    sum.IsValue = IsValueClass(result) ? 1 : 0;
    sum.CodePosition = cursor;
    work.Operands.Delete(right);
    return true;
}

void ApplyAddressOf(KScriptEngine *engine, KBuildParsingWork &work, int index, int slot) {
    const KScriptLexeme &at = *work.Operators[index].Item;
    KOperand &operand = work.Operands[slot];
    switch (operand.Kind) {
    case KOperand::OperandVariable:
        if (IsHeldObject(operand)) ReportNotVariable(engine, work.Operators[index], operand.SourceRange);
        if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
        // DP holds the variable's address; code that later goes in for the address follows the push.
        KInsertCursor::AtEnd(operand).Insert(work, KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
        break;
    case KOperand::OperandField:
        if (IsHeldObject(operand)) ReportNotVariable(engine, work.Operators[index], operand.SourceRange);
        if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
        // The address goes into a slot beneath the object while DP is at the field; the object's
        // release that follows leaves it there.
        KInsertCursor::AtStart(operand).Insert(work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, 4),
                                               KWindRecord::StackChange(4));
        KInsertCursor::AtAccess(operand).Insert(work, KInstruction(KVMOp::DP_Assign_SLP));
        break;
    default:
        ReportNotVariable(engine, work.Operators[index], at);
    }
    KScriptClass *pointer = KScriptClass::GetPointerType(operand.StaticType, engine);
    operand.Kind = KOperand::OperandValue;
    operand.SourceRange.Begin = at.Begin;
    operand.StaticType = pointer;
    operand.IsValue = IsValueClass(pointer) ? 1 : 0;
}

void ApplyDereference(KScriptEngine *engine, KBuildParsingWork &work, int index, int slot) {
    const KScriptLexeme &at = *work.Operators[index].Item;
    KScriptClass *pointee = OperandClass(work.Operands[slot])->Pointee;
    if (pointee == nullptr) throw EKUnexpectedExecutionPoint();
    if (work.Operands[slot].Kind == KOperand::OperandVariable) {
        KOperand &operand = work.Operands[slot];
        if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
        // DP := the pointer held at DP. The offset form lets a following "." fold a field's
        // offset into this instruction.
        Append(work, WithOperand(KVMOp::E_DPDrfNN_Off_SetDP, KVMOp_E_DPDrfNN_Off_SetDP::Off, 0),
               KWindRecord::Routed());
        BecomePointee(work, operand, at, pointee, VMOpByte(KVMOp::E_DPDrfNN_Off_SetDP));
        return;
    }
    MaterializeOperand(engine, work, slot, ByValue);
    Append(work, KInstruction(KVMOp::E_SLDrfNN_SetDP), KWindRecord::Routed());
    work.Routes->InsertMark(work.Code->End());
    Append(work, KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-4));
    BecomePointee(work, work.Operands[slot], at, pointee, VMOpByte(KVMOp::E_SLDrfNN_SetDP));
}

void RejectPointerOperator(KScriptEngine *engine, KBuildParsingWork &work, int index, int slot) {
    const KBuildParsingWork::KOpStackItem &op = work.Operators[index];
    KScriptClass *type = OperandClass(work.Operands[slot]);
    if (op.Operator == OpCast) ReportCastImpossible(engine, type, op);
    engine->Diagnostics->ReportErrorAt(FillText(OperatorNotForType, OperatorSymbolText(engine, op), type->GetText()),
                                       *op.Item);
}
