/*
 * Helpers shared by the operator branches: they size pointer steps, run member selection on
 * operand classes alone and refuse casts.
 */
#include "codegen/operators/OperatorSupport.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/OperandClasses.h"
#include "core/Kexceptions.h"
#include "model/ScriptClass.h"
#include "semantics/NameResolution.h"

// A class without a pointee is an internal error here, so callers test for a pointer first.
int32_t PointerElementSize(const KScriptClass *pointer) {
    if (pointer->Pointee == nullptr) throw EKUnexpectedExecutionPoint();
    return StackSizeOf(pointer->Pointee);
}

KScriptLookup SelectOperatorMember(KScriptEngine *engine, KBuildParsingWork &work, int index,
                                   std::initializer_list<KScriptClass *> operandClasses) {
    for (KScriptClass *type : operandClasses) {
        KBuildParsingWork *argument = engine->Codegen->WorksPool.TakeWork();
        work.SubWorks.Add(argument);
        KBuildParsingWork::KEmulatorItem operand;
        operand.Kind = KBuildParsingWork::KEmulatorItem::OperandValue;
        operand.StaticType = type;
        operand.IsValue = IsValueClass(type) ? 1 : 0;
        argument->Operands.Add(operand);
    }
    // The operator's own item serves as the name and as both ranges, which puts selection errors
    // at the operator.
    const KScriptLexeme &at = *work.Operators[index].Item;
    KScriptLookup member;
    SelectMember(engine, work, at, KWantedMember::Operator, ResolveModeOperand, nullptr, member, at, at);
    engine->Codegen->WorksPool.ReleaseWorks(work.SubWorks);
    return member;
}

void ReportCastImpossible(KScriptEngine *engine, const KScriptClass *source, const KBuildParsingWork::KOpStackItem &op) {
    engine->Diagnostics->ReportErrorAt(FillText(NoCast, source->GetText(), op.CastTarget->GetText()), *op.Item);
}
