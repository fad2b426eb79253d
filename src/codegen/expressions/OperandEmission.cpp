/*
 * Shared helpers of the operand emitters. They look up an operand's class and the object beneath
 * it, raise the address error, and insert routine calls that the link step can find again.
 */
#include "codegen/expressions/OperandEmission.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/CodegenState.h"

using KOperand = KBuildParsingWork::KEmulatorItem;

KScriptClass *OperandClass(const KOperand &operand) {
    switch (operand.Kind) {
    case KOperand::OperandProperty:
        return ResolvedClass(operand.Member.Property->Declaration->Type);
    case KOperand::OperandIndexer:
        return ResolvedClass(operand.Member.Indexer->ValueType);
    default:
        return operand.StaticType;
    }
}

int ObjectSlotBelow(KBuildParsingWork &work, int slot) {
    // Called for its check alone: it raises the error when nothing lies beneath, before slot - 1
    // is used.
    work.Operands.Previous(&work.Operands[slot]);
    return slot - 1;
}

void ReportAddressAlreadyPushed(KScriptEngine *engine, const KOperand &operand) {
    engine->Diagnostics->ReportErrorAt(UString(CompoundAssignmentUnsupported), operand.SourceRange);
}

void InsertRoutineCall(KScriptEngine *engine, KBuildParsingWork &work, KInsertCursor cursor,
                       KScriptObjRoutine *routine) {
    // The operand is the routine's index among the link targets; the call's position goes into the
    // post-link list.
    const int32_t at = cursor.Insert(work, WithOperand(KVMOp::Call, KVMOp_Call::AssemblyDelta,
                                                       engine->Codegen->LinkTargets.Routines.IndexOf(routine)));
    work.Code->AddPostLink(KBytecode::PostLinkRoutine, at);
}
