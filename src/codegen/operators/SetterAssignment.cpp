#include "codegen/operators/SetterAssignment.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/expressions/AccessorReads.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/LocalVars.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Null is no value of a value-type member, a pointer's included.
void CheckNullForMember(KScriptEngine *engine, const KOperand &right, const KScriptClass *memberType) {
    if (right.Kind != KOperand::OperandConstant || right.StaticType != engine->ClassNull) return;
    if (!IsValueClass(memberType)) return;
    engine->Diagnostics->ReportErrorAt(
        FillText(NullToValueProperty, KeywordText(keyword_rows::RowNull)), right.SourceRange);
}

// The value pushed on the top; it and the member's record stay the top two records. A read of a
// property or indexer on the right takes the slot of its object: the slots below shift with it.
int PushValue(KScriptEngine *engine, KBuildParsingWork &work, int right) {
    MaterializeOperand(engine, work, right, KScriptLocalVars::ModifierNone);
    return right;
}

// After the write accessor's call at the end of the code: the member's positions are there (the
// read-back of the assigned value goes in at AccessPosition), the value argument is released,
// routed so that an exception of the accessor goes on, and its record goes.
void FinishCall(KScriptEngine *engine, KBuildParsingWork &work, int left, int right, KScriptObjRoutine *write) {
    int32_t end = work.Code->End();
    InsertRoutineCall(engine, work, KInsertCursor(end), write);
    KOperand &member = work.Operands[left];
    member.AccessPosition = member.CodePosition = work.Code->End();
    work.Routes->InsertMark(member.CodePosition);
    ReleaseOperand(engine, work, work.Operands[left].CodePosition, right, true);
    work.Operands.Delete(right);
}

void AssignProperty(KScriptEngine *engine, KBuildParsingWork &work, int left, int right) {
    const KScriptClass::KProperty *property = work.Operands[left].Member.Property;
    if (property->Declaration->Write == nullptr)
        engine->Diagnostics->ReportErrorAt(FillText(PropertyWriterMissing, *property->Declaration->Name),
                                           work.Operands[left].SourceRange);
    CheckNullForMember(engine, work.Operands[right], ResolvedClass(property->Declaration->Type));
    right = PushValue(engine, work, right);
    left = right - 1;
    if ((property->Flags & KScriptClass::PropertyStatic) == 0) {
        // The object becomes the this argument, beneath the value; a read on its way moves the slots.
        int object = ObjectSlotBelow(work, left);
        MaterializeCallTarget(engine, work, object);
        PushCallTarget(engine, work, work.Operands[object], property->PartOffset, 0);
        right = work.Operands.Count() - 1;
        left = right - 1;
    }
    FinishCall(engine, work, left, right, property->Declaration->Write);
    work.Operands[left].AddressPushed = 1;
}

// The indexer item pushed the this argument and the index arguments already.
void AssignIndexer(KScriptEngine *engine, KBuildParsingWork &work, int left, int right) {
    const KScriptClass::KIndexer *indexer = work.Operands[left].Member.Indexer;
    KScriptClass *valueType = ResolvedClass(indexer->ValueType);
    if (indexer->Write == nullptr)
        engine->Diagnostics->ReportErrorAt(FillText(IndexerWriterMissing, valueType->GetText()),
                                           work.Operands[left].SourceRange);
    CheckNullForMember(engine, work.Operands[right], valueType);
    right = PushValue(engine, work, right);
    left = right - 1;
    FinishCall(engine, work, left, right, indexer->Write);
    KOperand &member = work.Operands[left];
    SpliceArgumentRelease(engine, work, member, member.ReleaseWork);
    member.ReleaseWork = nullptr;
    member.AddressPushed = 1;
}

}  // namespace

void AssignThroughSetter(KScriptEngine *engine, KBuildParsingWork &work, int left, int right) {
    const KOperand &member = work.Operands[left];
    // The result of an assignment through the member cannot be assigned again.
    if (member.AddressPushed) ReportAddressAlreadyPushed(engine, member);
    switch (member.Kind) {
    case KOperand::OperandProperty:
        AssignProperty(engine, work, left, right);
        return;
    case KOperand::OperandIndexer:
        AssignIndexer(engine, work, left, right);
        return;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}
