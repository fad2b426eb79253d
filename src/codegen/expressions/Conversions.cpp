/*
 * ConvertToClass picks the first conversion that fits an operand and leaves the cast routine of
 * ConvertThroughCast for last. Both CastToBase and ConvertThroughCast materialize the operand,
 * insert instructions relative to its own code, and then rewrite its record on the operand stack
 * to describe the result. Code and record have to change together, or later steps would read or
 * release the operand as something it no longer is.
 */
#include "codegen/expressions/Conversions.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/LibraryCall.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/code/IntrinsicEmission.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandClasses.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "core/Kexceptions.h"
#include "model/ClassQueries.h"
#include "model/Routine.h"

namespace {
using KOperand = KBuildParsingWork::KEmulatorItem;
using V = KScriptLocalVars;

// The operand as a value of `type`, its code unchanged.
void Retype(KOperand &operand, KScriptClass *type) { operand.StaticType = type; }

// The call of cast routine `cast` right after the operand's code, by how the routine is carried out.
void InsertCastCall(KScriptEngine *engine, KBuildParsingWork &work, KOperand &operand, KScriptObjRoutine *cast) {
    switch (cast->NativeMarker) {
    case KScriptObjRoutine::NativeBody:
        InsertRoutineCall(engine, work, KInsertCursor::AtEnd(operand), cast);
        return;
    case KScriptObjRoutine::NativeIntrinsic: {
        const IntrinsicEmitter emitter = IntrinsicEmitterOf(cast->Intrinsic);
        if (emitter == nullptr) throw EKUnexpectedExecutionPoint();
        EmitIntrinsic(*emitter, work, operand.CodePosition);
        return;
    }
    case KScriptObjRoutine::NativeLibrary: {
        // Read before the library call is emitted, so the post link is registered where the
        // insertion began even if emission moves the operand's end.
        const int32_t at = operand.CodePosition;
        EmitLibraryCall(engine, work, KInsertCursor::AtEnd(operand), cast);
        work.Code->AddPostLink(KBytecode::PostLinkLibrary, at);
        return;
    }
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

}  // namespace

void ConvertThroughCast(KScriptEngine *engine, KBuildParsingWork &work, int &slot, KScriptObjRoutine *cast) {
    MaterializeOperand(engine, work, slot, V::ModifierNone);
    KScriptClass *result = ResolvedClass(cast->At(0).Type);
    const int32_t size = StackSizeOf(result);
    KOperand &operand = work.Operands[slot];
    // Goes in front of the operand's code, so at run time the zeroed slot lies beneath the pushed
    // value and remains when that value is released.
    KInsertCursor::AtStart(operand).Insert(work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, size),
                                           KWindRecord::StackChange(size));
    InsertCastCall(engine, work, operand, cast);
    // The mark stands between the call and the release, so that a route taken during the call
    // lands on the release.
    work.Routes->InsertMark(operand.CodePosition);
    ReleaseOperand(engine, work, work.Operands[slot].CodePosition, slot, true);
    KOperand &converted = work.Operands[slot];
    // The record is rewritten only after the release, which still needs the description of the
    // source operand.
    converted.Kind = KOperand::OperandValue;
    converted.StaticType = result;
    converted.IsValue = IsValueClass(result) ? 1 : 0;
}

void CastToBase(KScriptEngine *engine, KBuildParsingWork &work, int slot, KScriptClass *base) {
    MaterializeOperand(engine, work, slot, V::ModifierNone);
    KOperand &operand = work.Operands[slot];
    // A single base part at offset 8 gives first 8 and second -1, and the pushed reference is
    // increased by 8. A second offset means that no single increment would be right, so it is
    // checked before first is used.
    int first = -1, second = -1;
    FindBaseClassOffsets(*operand.StaticType, base, &first, &second);
    if (second >= 0)
        engine->Diagnostics->ReportErrorAt(
            FillText(CastAmbiguousByInheritance, operand.StaticType->GetText(), base->GetText()), operand.SourceRange);
    if (first < 0) throw EKUnexpectedExecutionPoint();  // the caller vouched for the ancestry
    // The reference is moved where the operand's code ends, which need not be the end of the code
    // (an operator's left operand is converted after the operator's call was placed behind it).
    KInsertCursor::AtEnd(operand).Insert(work, WithOperand(KVMOp::SL_Inc, KVMOp_SL_Inc::Inc, first));
    operand.Kind = KOperand::OperandValue;
    operand.StaticType = base;
    operand.IsValue = IsValueClass(base) ? 1 : 0;
}

void ConvertToClass(KScriptEngine *engine, KBuildParsingWork &work, int slot, int argumentModifier,
                    KScriptClass *target, int targetModifier) {
    KOperand &operand = work.Operands[slot];
    KScriptClass *type = operand.StaticType;
    if (type == target && argumentModifier == targetModifier) return;
    // A retyped operand keeps its kind: a by-reference argument is released as what it is.
    if (!IsValueClass(type) && target == engine->ClassObject) return Retype(operand, target);
    if (!IsValueClass(type) && type->InheritsFrom(target)) return CastToBase(engine, work, slot, target);
    // Only a single-level pointer qualifies: T* passes, while the pointee of T** has a Pointee of
    // its own, so T** goes on to the cast lookup.
    const KScriptClass *pointee = type->Pointee;
    if (pointee != nullptr && pointee->Pointee == nullptr && target == engine->ClassObjectPointer)
        return Retype(operand, target);
    // Null keeps its own static type here, since the value fits a reference class or a pointer as
    // it is.
    if (type == engine->ClassNull && (!IsValueClass(target) || target->Pointee != nullptr)) return;
    KScriptObjRoutine *cast = FindCastOperator(type, target);
    if (cast == nullptr) throw EKUnexpectedExecutionPoint();
    ConvertThroughCast(engine, work, slot, cast);
}
