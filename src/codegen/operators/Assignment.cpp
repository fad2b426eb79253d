// "=": the left operand is checked, the right one converted to the left one's type, then stored:
// through the write accessor of a property or indexer, else into the variable or field whose address
// the left operand pushes. The left operand stays on the operand model as the assignment's value,
// its address pushed, so that a = b = c stores through b's address; any other use of that value is
// refused by the operand emitters.
#include "codegen/operators/Assignment.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/expressions/Conversions.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "codegen/expressions/StructFieldCode.h"
#include "codegen/operators/EventBinding.h"
#include "codegen/operators/SetterAssignment.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/ClassQueries.h"
#include "model/LocalVars.h"
#include "model/Routine.h"
#include "model/ScriptNamed.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

bool IsNullLiteral(const KScriptEngine *engine, const KOperand &operand) {
    return operand.Kind == KOperand::OperandConstant && operand.StaticType == engine->ClassNull;
}

[[noreturn]] void Report(KScriptEngine *engine, const UString &text, const KScriptLexeme &at) {
    engine->Diagnostics->ReportErrorAt(text, at);
}

void CheckLeft(KScriptEngine *engine, KBuildParsingWork &work, int index, const KOperand &left,
               const KOperand &right) {
    switch (left.Kind) {
    case KOperand::OperandVariable:
    case KOperand::OperandField:
        if (IsHeldObject(left))
            Report(engine, FillText(AssignToUnionField, LexemeText(left.SourceRange)), left.SourceRange);
        return;
    case KOperand::OperandDataPointer:
    case KOperand::OperandValue:
        Report(engine, UString(AssignNeedsVariable), *work.Operators[index].Item);
    case KOperand::OperandConstant:
        Report(engine, UString(AssignToConstant), left.SourceRange);
    case KOperand::OperandProperty:
    case KOperand::OperandIndexer:
        if (right.Kind == KOperand::OperandMethodName) Report(engine, UString(AssignToInvalid), left.SourceRange);
        return;
    case KOperand::OperandMethodName:
        Report(engine, UString(AssignToMethodName), left.SourceRange);
    case KOperand::OperandProcedureCall:
        Report(engine, UString(AssignToProcedureCall), left.SourceRange);
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// The right operand converted implicitly to the left one's type. A property or indexer read on the
// way moves R's record down to its object's slot: R stays the top record.
void ConvertRight(KScriptEngine *engine, KBuildParsingWork &work, int right, KScriptClass *target) {
    const KOperand &operand = work.Operands[right];
    if (IsNullLiteral(engine, operand)) return;  // checked against the target by the store
    KScriptClass *type = OperandClass(operand);
    if (type == target) return;
    if (!IsValueClass(type) && target == engine->ClassObject) return;
    if (!IsValueClass(type) && type->InheritsFrom(target)) return CastToBase(engine, work, right, target);
    const KScriptClass *pointee = type->Pointee;
    if (pointee != nullptr && pointee->Pointee == nullptr && target == engine->ClassObjectPointer) return;
    KScriptObjRoutine *cast = FindCastOperator(type, target);
    if (cast != nullptr && (cast->Flags & KScriptObjRoutine::FlagImplicitCast) != 0)
        return ConvertThroughCast(engine, work, right, cast);
    Report(engine, FillText(NoImplicitCast, type->GetText(), target->GetText()), operand.SourceRange);
}

// Instructions appended at the end of the work's code.
class KStoreCode {
public:
    explicit KStoreCode(KBuildParsingWork &work) : work(work) {}

    int32_t End() const { return work.Code->End(); }
    void Append(const KInstruction &instruction, KWindRecord record = {}) {
        AppendInstruction(*work.Code, work.Routes.get(), instruction, record);
    }
    void Append(KVMOp op, KWindRecord record = {}) { Append(KInstruction(op), record); }
    // Inserts at `at`; returns the position behind the instruction.
    int32_t Insert(int32_t at, const KInstruction &instruction, KWindRecord record = {}) {
        InsertInstruction(*work.Code, work.Routes.get(), at, instruction, record);
        return at;
    }
    void Mark() { MarkAt(End()); }
    void MarkAt(int32_t at) { work.Routes->InsertMark(at); }
    // The Jump appended at `jump` goes to the end of the code.
    void PatchJump(int32_t jump) { PatchDistance(*work.Code, jump, KVMOp_Jump::Jump, End()); }
    // The counts of the references a value of `type` at DP holds; true when there are any.
    bool AddRefs(KScriptEngine *engine, const KScriptClass *type) {
        int32_t end = End();
        return InsertStructFieldAddRefs(engine, work, KInsertCursor(end), type);
    }
    // The releases of the references a value of `type` at DP holds; true when there are any.
    bool Releases(KScriptEngine *engine, const KScriptClass *type) {
        int32_t end = End();
        return EmitStructFieldRelease(engine, *work.Code, end, work.Routes.get(), type);
    }

private:
    KBuildParsingWork &work;
};

// R's address lies on the stack above L's.
void StoreFromPushedAddress(KScriptEngine *engine, KStoreCode &code, KScriptClass *source, KScriptClass *target) {
    if (!IsValueClass(source)) {
        code.Append(KVMOp::SLDrf_SafeAssignRef2Ref_SLPDrf_1);
        code.Append(KVMOp::DestructorTail_2);
        return;
    }
    int32_t at = code.End();
    if (code.AddRefs(engine, source)) code.Insert(at, KInstruction(KVMOp::SLPtr_SetDP));
    at = code.End();
    if (code.Releases(engine, target)) code.Insert(at, KInstruction(KVMOp::SLPPtr_SetDP));
    code.Append(WithOperand(KVMOp::SLDrf_MemCopy_SLPDrf, KVMOp_SLDrf_MemCopy_SLPDrf::Length, StackSizeOf(source)));
}

// R's data is at DP, L's address on the top: R's references are counted, L's old ones released
// (DP saved meanwhile), then R's bytes copied.
void CopyValueFromDataPointer(KScriptEngine *engine, KStoreCode &code, KScriptClass *source, KScriptClass *target) {
    code.AddRefs(engine, source);
    int32_t at = code.End();
    const bool released = code.Releases(engine, target);
    if (released) {
        at = code.Insert(at, KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
        code.Insert(at, KInstruction(KVMOp::SLPPtr_SetDP));
        code.Append(KVMOp::Pop_DP, KWindRecord::StackChange(-4));
    }
    code.Append(WithOperand(KVMOp::DPDrf_MemCopy_SLDrfDrf, KVMOp_DPDrf_MemCopy_SLDrfDrf::Length, StackSizeOf(source)));
    if (released) code.Append(KVMOp::E_ExceptionJump, KWindRecord::Routed(0));
}

// R's data is at DP (a variable's, or the object DP designates).
void StoreFromDataPointer(KScriptEngine *engine, KStoreCode &code, const KOperand &right, KScriptClass *source,
                          KScriptClass *target) {
    if (IsValueClass(source)) return CopyValueFromDataPointer(engine, code, source, target);
    const bool variable = right.Kind != KOperand::OperandDataPointer;
    code.Append(variable ? KVMOp::DPDrf_SafeAssignRef2Ref_SLDrf_1 : KVMOp::DP_AssignRef2Ref_SLDrf_1);
    code.Append(KVMOp::E_DestructorTail_2, KWindRecord::Routed(0));
}

void StoreNull(KScriptEngine *engine, KStoreCode &code, const KOperand &right, KScriptClass *target) {
    if (!IsValueClass(target)) {
        code.Append(KVMOp::Null_Assign2Ref_SLDrf_1);
        code.Append(KVMOp::E_DestructorTail_2, KWindRecord::Routed(0));
        return;
    }
    if (target->Pointee == nullptr)
        Report(engine, FillText(NullToValueVariable, KeywordText(keyword_rows::RowNull)),
               right.SourceRange);
    code.Append(KVMOp::Null_Assign_SLDrf);
}

// DP := L's storage, whose address lies in the slot beneath R's value of `size` bytes.
void PointAtStorageBeneath(KStoreCode &code, int32_t at, int32_t size) {
    if (size == 4) {
        code.Insert(at, KInstruction(KVMOp::SLPPtr_SetDP));
        return;
    }
    at = code.Insert(at, WithOperand(KVMOp::SPOff_SetDP, KVMOp_SPOff_SetDP::Off, -(size + 4)));
    code.Insert(at, KInstruction(KVMOp::E_DPDrfNN_SetDP), KWindRecord::Routed(0));
}

// R's value (holding no count of its own beyond its fields') on the top, L's address beneath it:
// L's old references are released, the value copied into L and removed. Should a release raise,
// the references the value holds are released with it.
void StoreValue(KScriptEngine *engine, KStoreCode &code, const KOperand &right, KScriptClass *source,
                KScriptClass *target) {
    const int32_t size = IsValueClass(source) ? StackSizeOf(source) : 4;
    int32_t at = code.End();
    const bool released = code.Releases(engine, target);
    if (released) PointAtStorageBeneath(code, at, size);
    if (size != 4)
        code.Append(WithOperand(KVMOp::SPOff_MemCopy_PrevDrf, KVMOp_SPOff_MemCopy_PrevDrf::Off, -size));
    else
        code.Append(KVMOp::SLInt_Copy_PrevDrf);
    if (released) {
        const int32_t jump = code.End();
        code.Append(KVMOp::Jump);
        at = code.End();
        code.Releases(engine, source);
        code.Insert(at, WithOperand(KVMOp::SPOff_SetDP, KVMOp_SPOff_SetDP::Off, -StackSizeOf(source)));
        // The landing point goes in front of that release code once it stands (code inserted at a
        // mark's position moves the mark behind it).
        code.MarkAt(at);
        code.PatchJump(jump);
        code.Append(WithOperand(KVMOp::E_Remove, KVMOp_E_Remove::Length, size), KWindRecord::Routed(-size));
    } else if (right.Kind == KOperand::OperandConstant) {
        code.Append(WithOperand(KVMOp::Remove, KVMOp_Remove::Length, size), KWindRecord::StackChange(-size));
    } else {
        code.Mark();
        code.Append(WithOperand(KVMOp::E_Remove, KVMOp_E_Remove::Length, size), KWindRecord::Routed(-size));
    }
}

// A counted reference on the top moves into L; the slot it leaves is null.
void StoreCountedReference(KStoreCode &code) {
    code.Append(KVMOp::SL_Assign2Ref_SLPDrf__SL_Nulling_1);
    code.Append(KVMOp::DestructorTail_2);
    code.Mark();
    code.Append(KVMOp::E_SL_SafeRefRemove_1, KWindRecord::Routed(-4));
    code.Append(KVMOp::E_DestructorTail_2, KWindRecord::Routed(0));
}

// R as the store takes it: a field by its address, a property or indexer by its value. A value held
// in an object that only L's old value may keep alive is copied out before L's references go.
void PrepareRight(KScriptEngine *engine, KBuildParsingWork &work, int &right, KScriptClass *target) {
    KOperand &operand = work.Operands[right];
    switch (operand.Kind) {
    case KOperand::OperandVariable:
    case KOperand::OperandField:
        if (IsHeldObject(operand))
            Report(engine, FillText(AssignFromUnionField, LexemeText(operand.SourceRange)), operand.SourceRange);
        if (operand.Kind == KOperand::OperandField) return MaterializeFieldOperand(engine, work, operand, true);
        if (!operand.AddressPushed && operand.ObjectOffset != 0 && IsValueClass(operand.StaticType) &&
            HasOwnManagedFields(engine, target))
            MaterializeOperand(engine, work, right, KScriptLocalVars::ModifierNone);
        return;
    case KOperand::OperandProperty:
    case KOperand::OperandIndexer:
        MaterializeOperand(engine, work, right, KScriptLocalVars::ModifierNone);
        return;
    default:
        return;
    }
}

// L's address pushed in its own code, which precedes R's.
void PrepareLeft(KScriptEngine *engine, KOperand &left, KBuildParsingWork &work) {
    switch (left.Kind) {
    case KOperand::OperandVariable:
        MaterializeLocalOperand(engine, work, left, true);
        return;
    case KOperand::OperandField:
        MaterializeFieldOperand(engine, work, left, true);
        return;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// Stores R into the variable or field L designates; R's record goes.
void StoreIntoVariable(KScriptEngine *engine, KBuildParsingWork &work, int left, int right) {
    KScriptClass *target = work.Operands[left].StaticType;
    PrepareRight(engine, work, right, target);
    if (right != left + 1) throw EKUnexpectedExecutionPoint();  // R's object record went with its read
    PrepareLeft(engine, work.Operands[left], work);
    const KOperand &value = work.Operands[right];
    KScriptClass *source = value.StaticType;
    KStoreCode code(work);
    switch (value.Kind) {
    case KOperand::OperandVariable:
    case KOperand::OperandField:
        if (value.AddressPushed) {
            StoreFromPushedAddress(engine, code, source, target);
            code.Mark();
            work.Operands[left].CodePosition = code.End();
            ReleaseOperand(engine, work, work.Operands[left].CodePosition, right, true);
            break;
        }
        StoreFromDataPointer(engine, code, value, source, target);
        break;
    case KOperand::OperandDataPointer:
        StoreFromDataPointer(engine, code, value, source, target);
        break;
    case KOperand::OperandConstant:
    case KOperand::OperandValue:
        if (IsNullLiteral(engine, value))
            StoreNull(engine, code, value, target);
        else if (value.IsValue)
            StoreValue(engine, code, value, source, target);
        else
            StoreCountedReference(code);
        break;
    default:
        throw EKUnexpectedExecutionPoint();
    }
    work.Operands[left].CodePosition = code.End();
    work.Operands.Delete(right);
}

}  // namespace

void ApplyAssignment(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right) {
    CheckLeft(engine, work, index, work.Operands[left], work.Operands[right]);
    switch (work.Operands[right].Kind) {
    case KOperand::OperandMethodName:
        return AssignMethodToEvent(engine, work, index, left, right);
    case KOperand::OperandProcedureCall:
        Report(engine, UString(AssignFromProcedureCall), work.Operands[right].SourceRange);
    default:
        break;
    }
    // Conversions touch R and its object's record only: L keeps its slot, R stays the top record.
    ConvertRight(engine, work, right, OperandClass(work.Operands[left]));
    right = work.Operands.Count() - 1;
    const int32_t kind = work.Operands[left].Kind;
    if (kind == KOperand::OperandProperty || kind == KOperand::OperandIndexer)
        return AssignThroughSetter(engine, work, left, right);
    StoreIntoVariable(engine, work, left, right);
}
