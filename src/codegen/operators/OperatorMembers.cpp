/*
 * Compiles an operator as the call of a member chosen for its operand classes. The binary path
 * selects the member first, finishes the right operand at the end of the code, appends the call,
 * and only then inserts what the left operand still needs at its recorded position. The unary path
 * pushes its operand before selecting, and its final steps also serve callers that bring their own
 * routine. Unless the unary member is the identity, both paths reserve a result slot beneath the
 * operand's code, release the operands after the call and turn the remaining record into a value
 * of the result class.
 */
#include "codegen/operators/OperatorMembers.h"

#include <algorithm>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/expressions/Conversions.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "codegen/operators/OperatorPrecedence.h"
#include "codegen/operators/OperatorSupport.h"
#include "codegen/operators/PointerOperators.h"
#include "model/EntityTexts.h"
#include "model/IntrinsicId.h"
#include "model/Routine.h"
#include "parser/OperatorTable.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;
using KOpEntry = KBuildParsingWork::KOpStackItem;

// The longest forward distance a 16-bit jump operand holds.
constexpr int32_t MaxShortJump = 0x7FFF;

// The routine's entry 0 holds the result type, whereas index 0 of the CalleeParameters used below
// is the left operand's parameter.
KScriptClass *ResultClass(const KScriptObjRoutine &routine) { return ResolvedClass(routine.At(0).Type); }

// Reserves the result slot beneath the operand's code: its StartPosition stays, the rest moves.
void ReserveResultSlot(KBuildParsingWork &work, KOperand &operand, KScriptClass *result) {
    // The wind record must carry the same size as the pushed nulls, for example 4 bytes when the
    // result is a reference.
    const int32_t size = StackSizeOf(result);
    KInsertCursor::AtStart(operand).Insert(work, KInstruction(KVMOp::PushNulls).Set(KVMOp_PushNulls::Length, size),
                                           KWindRecord::StackChange(size));
}

// Leaves the positions and the source range alone: the caller sets CodePosition and, for a binary
// operator, the end of the range.
void BecomeResult(KOperand &operand, KScriptClass *result) {
    operand.Kind = KOperand::OperandValue;
    operand.StaticType = result;
    operand.IsValue = IsValueClass(result) ? 1 : 0;
}

// CloseLazyJump writes the jump of either instruction through the offset declared for "&&", so
// both must keep it in the same place.
static_assert(KVMOp_LazyLogicalAnd::Jump == KVMOp_LazyLogicalOr::Jump);

// The marker is tested along with the intrinsic id, so a member the program declares for the same
// operator does not count and gets no short circuit.
bool IsBuiltinLogicalOperator(const KScriptObjRoutine &routine) {
    return routine.NativeMarker == KScriptObjRoutine::NativeIntrinsic &&
           (routine.Intrinsic == KIntrinsicId::SLPBool_LogicalAnd_SLBool_SLPP ||
            routine.Intrinsic == KIntrinsicId::SLPBool_LogicalOr_SLBool_SLPP);
}

// Closes the lazy instruction of "&&" or "||" at the entry's position: with the built-in bool
// member it jumps past the right operand's release; any other member evaluates both operands, so
// the instruction becomes a jump to the next one.
void CloseLazyJump(KScriptEngine *engine, KBuildParsingWork &work, const KOpEntry &entry,
                   const KScriptObjRoutine &member) {
    KBytecode &code = *work.Code;
    const int32_t at = entry.Position;
    KInstruction patch(KVMOp::ShortJump);
    if (IsBuiltinLogicalOperator(member)) {
        // The distance runs from the start of the lazy instruction: one at 100 with the code
        // ending at 130 gets 30. 32767 still fits, 32768 is reported at the operator.
        const int32_t distance = code.End() - at;
        if (distance > MaxShortJump) ReportOperandCodeTooLarge(engine, *entry.Item, OperatorSymbolText(engine, entry));
        patch = KInstruction(LazyInstruction(entry.Operator)).Set(KVMOp_LazyLogicalAnd::Jump, distance);
    } else {
        patch.Set(KVMOp_ShortJump::ShortJump, KVMOp_ShortJump::OpLength);
    }
    // The bytes are overwritten in place, so the code keeps its length and no recorded position
    // moves.
    std::copy(patch.Bytes(), patch.Bytes() + patch.Length(), code.Block() + at);
}

// The checks of an operand that cannot be one: a method name, a procedure call.
void CheckOperandKind(KScriptEngine *engine, const KOperand &operand, const UString &symbol) {
    if (operand.Kind == KOperand::OperandMethodName)
        engine->Diagnostics->ReportErrorAt(
            FillText(MethodNameAsOperand, RoutineEnvelopText(*operand.MethodEnvelope()), symbol), operand.SourceRange);
    if (operand.Kind == KOperand::OperandProcedureCall)
        engine->Diagnostics->ReportErrorAt(FillText(ProcedureAsOperand, symbol), operand.SourceRange);
}

}  // namespace

void CheckOperatorOperand(KScriptEngine *engine, const KBuildParsingWork &work, int index, int operand) {
    CheckOperandKind(engine, work.Operands[operand], OperatorSymbolText(engine, work.Operators[index]));
}

void ApplyBinaryOperatorMember(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right) {
    CheckOperatorOperand(engine, work, index, left);
    // On true the code is written and both records are already merged, so nothing below may run;
    // on false nothing has been changed yet.
    if (ApplyPointerArithmetic(engine, work, index, left, right)) return;

    const KOpEntry entry = work.Operators[index];
    // Copied up front because it is needed at the very end, when finishing the left operand may
    // have shifted the record slots.
    const KScriptLexeme rightRange = work.Operands[right].SourceRange;
    const KScriptLookup cursor = SelectOperatorMember(
        engine, work, index, {OperandClass(work.Operands[left]), OperandClass(work.Operands[right])});
    KScriptObjRoutine *member = SelectedRoutineEntry(cursor).Routine;
    const KCalleeParameters parameters = CalleeParameters(cursor);
    KScriptClass *rightClass = ResolvedClass(parameters.At(1).Type);

    // A null compared by a member that takes the null class needs no code at all.
    const bool nullRight = (entry.Operator == OpEqual || entry.Operator == OpNotEqual) &&
                           rightClass == engine->ClassNull && OperandClass(work.Operands[right]) == engine->ClassNull;
    if (!nullRight) {
        MaterializeOperand(engine, work, right, -1);
        ConvertToClass(engine, work, right, -1, rightClass, -1);
    }
    AppendRoutineCall(engine, work, member);
    if (!nullRight) {
        int32_t cursorEnd = work.Code->End();
        work.Routes->InsertMark(cursorEnd);
        ReleaseOperand(engine, work, cursorEnd, right, false);
    }
    // Has to follow the release of the right operand, which the jump must skip, and precede the
    // work on the left one: code inserted there lies ahead of the lazy instruction and would make
    // entry.Position stale.
    if (entry.Operator == OpLogicalAnd || entry.Operator == OpLogicalOr) CloseLazyJump(engine, work, entry, *member);

    // These insertions land ahead of the right operand's code and the call already written, so at
    // run time the left value is still pushed first.
    MaterializeOperand(engine, work, left, -1);
    ConvertToClass(engine, work, left, -1, ResolvedClass(parameters.At(0).Type), -1);
    KScriptClass *result = ResultClass(*member);
    ReserveResultSlot(work, work.Operands[left], result);
    int32_t end = work.Code->End();
    work.Routes->InsertMark(end);
    ReleaseOperand(engine, work, end, left, true);

    KOperand &value = work.Operands[left];
    BecomeResult(value, result);
    value.SourceRange.End = rightRange.End;
    value.CodePosition = end;
    work.Operands.Decrease();
}

void ApplyUnaryOperatorMember(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand) {
    MaterializeOperand(engine, work, operand, -1);
    // The operand has been pushed by now, so its record's StaticType is the class to select by.
    const KScriptLookup cursor = SelectOperatorMember(engine, work, index, {work.Operands[operand].StaticType});
    KScriptObjRoutine *member = SelectedRoutineEntry(cursor).Routine;
    ApplyUnaryMemberCall(engine, work, operand, member, ResultClass(*member));
}

void ApplyUnaryMemberCall(KScriptEngine *engine, KBuildParsingWork &work, int operand, KScriptObjRoutine *routine,
                          KScriptClass *result) {
    // Returning before the slot is reserved leaves the pushed operand as the result, and its
    // record already describes it.
    if (routine->NativeMarker == KScriptObjRoutine::NativeIntrinsic && routine->Intrinsic == KIntrinsicId::Nop) return;
    ReserveResultSlot(work, work.Operands[operand], result);
    AppendRoutineCall(engine, work, routine);
    int32_t end = work.Code->End();
    work.Routes->InsertMark(end);
    ReleaseOperand(engine, work, end, operand, true);
    KOperand &value = work.Operands[operand];
    value.CodePosition = end;
    BecomeResult(value, result);
}
