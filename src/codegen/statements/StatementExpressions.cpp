// The entry points by which statements, initialisers and constructor prologues compile their
// expressions: each takes works from the pool, compiles, checks what the statement needs of the
// value, resolves the exception routes and hands the code on; the pool is empty again afterwards.
#include "codegen/statements/StatementExpressions.h"

#include <initializer_list>
#include <memory>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/BuiltExp.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandClasses.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "semantics/RoutineFrames.h"

namespace {

using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;

// Runs `compile` with works from the pool and gives every work back afterwards, also on failure.
template <class F> void WithPooledWorks(KScriptEngine *engine, F compile) {
    try {
        compile();
    } catch (...) {
        engine->Codegen->WorksPool.ReleaseAll();
        throw;
    }
    engine->Codegen->WorksPool.ReleaseAll();
}

// The value of a statement that uses it: a method name or a procedure call has none; anything
// else is brought onto the stack.
Operand *UsedValue(KScriptEngine *engine, KBuildParsingWork *work) {
    Operand *value = &work->Operands.Last();
    if (value->Kind == Operand::OperandMethodName)
        engine->Diagnostics->ReportErrorAt(UString(MethodNameMisused), value->SourceRange);
    if (value->Kind == Operand::OperandProcedureCall)
        engine->Diagnostics->ReportErrorAt(UString(ProcedureHasNoValue), value->SourceRange);
    if (value->Kind == Operand::OperandValue) return value;
    int slot = work->Operands.Count() - 1;
    MaterializeOperand(engine, *work, slot, -1);
    return &work->Operands[slot];
}

// An if or for condition: a bool, taken off the stack by the false jump, whose jump the statement
// code writes and whose route lands on the release of nothing but the block's.
void FinishCondition(KScriptEngine *engine, KBuildParsingWork *work, Exp *expression, const Operand &value) {
    if (value.StaticType != engine->ClassBool)
        engine->Diagnostics->ReportErrorAt(UString(ConditionNeedsBool), *expression->First());
    work->Routes->InsertMark(work->Code->End());
    AppendInstruction(*work->Code, work->Routes.get(), KInstruction(KVMOp::E_SLBoolDrf_FalseJump__Remove),
                      KWindRecord::Routed(-4));
}

// One instruction of a release pad, with the record of its stack change and route.
struct KPadStep {
    KVMOp Op;
    KWindRecord Record;
};

// A value that stays on top for the statement's own code, which tests no pending exception (and a
// throw would replace one). So an exception raised while the value is on the stack lands on a pad
// of `steps` that removes the value and routes the exception on to the block's release code; the
// normal path jumps over the pad.
void AppendReleasePad(KBuildParsingWork *work, std::initializer_list<KPadStep> steps) {
    KBytecode &code = *work->Code;
    KRtStackWind *routes = work->Routes.get();
    KInstruction jump(KVMOp::ShortJump);
    int32_t padEnd = jump.Length();
    for (const KPadStep &step : steps) padEnd += KInstruction(step.Op).Length();
    jump.Set(KVMOp_ShortJump::ShortJump, padEnd);
    AppendInstruction(code, routes, jump);
    routes->InsertMark(code.End());
    for (const KPadStep &step : steps) AppendInstruction(code, routes, KInstruction(step.Op), step.Record);
}

// A thrown object: a reference, which the pad releases.
void FinishThrownValue(KScriptEngine *engine, KBuildParsingWork *work, Exp *expression, const Operand &value) {
    if (IsValueClass(value.StaticType)) engine->Diagnostics->ReportErrorAt(UString(ThrownStruct), *expression->First());
    AppendReleasePad(work, {{KVMOp::E_SL_SafeRefRemove_1, KWindRecord::Routed(-4)},
                            {KVMOp::E_DestructorTail_2, KWindRecord::Routed()}});
}

// An int count: four bytes, which the pad removes.
void FinishCount(KScriptEngine *engine, KBuildParsingWork *work, Exp *expression, const Operand &value) {
    if (value.StaticType != engine->ClassInt)
        engine->Diagnostics->ReportErrorAt(UString(CountNeedsInt), *expression->First());
    AppendReleasePad(work, {{KVMOp::E_SL_Remove, KWindRecord::Routed(-4)}});
}

// Checks a used value for its purpose and leaves it as the statement expects it.
void FinishValue(KScriptEngine *engine, KBuildParsingWork *work, Exp *expression, KValuePurpose purpose) {
    const Operand &value = *UsedValue(engine, work);
    switch (purpose) {
    case KValuePurpose::Condition:
        return FinishCondition(engine, work, expression, value);
    case KValuePurpose::ThrownObject:
        return FinishThrownValue(engine, work, expression, value);
    case KValuePurpose::IntCount:
        return FinishCount(engine, work, expression, value);
    case KValuePurpose::Discarded:
        break;  // the parser marks a dropped value; an unmarked one is no statement's
    }
    throw EKUnexpectedExecutionPoint();
}

}  // namespace

KScriptLocalVars::KLocalVar *FindThisParameter(KScriptObjRoutine *routine) {
    if (routine == nullptr) return nullptr;
    const int count = routine->Count();
    if (count == 0) return nullptr;
    int at = 0;
    if (routine->At(0).Modifier == KScriptLocalVars::ModifierResult) {
        if (count < 2) return nullptr;
        at = 1;
    }
    KScriptLocalVars::KLocalVar &candidate = routine->At(at);
    return candidate.Modifier == KScriptLocalVars::ModifierThis ? &candidate : nullptr;
}

void BuildExpression(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                     KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type, bool resolve) {
    CompileExpressionItems(engine, work, expression, expression->First(), scope, routine, type,
                           FindThisParameter(routine), expression->ValueDiscarded, -1);
    if (resolve) ResolveWindRoutes(*work->Code, *work->Routes);
}

void BuildStatementExpression(KScriptEngine *engine, KScriptParsedExp *expression, KValuePurpose purpose,
                              KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type,
                              KRtStackWind &blockRoutes) {
    WithPooledWorks(engine, [&] {
        KBuildParsingWork *work = engine->Codegen->WorksPool.TakeWork();
        BuildExpression(engine, work, expression, scope, routine, type, false);
        if (!expression->ValueDiscarded) FinishValue(engine, work, expression, purpose);
        ResolveWindRoutes(*work->Code, *work->Routes);
        AppendBuiltCode(engine, *work->Code, *work->Routes, blockRoutes);
    });
}

void BuildExpressionToBuiltExp(KScriptEngine *engine, KObjectPtrOwner<KScriptObj *> *holder, bool deleteParsed,
                               KScriptClass *scope, KScriptObjRoutine *routine, KScriptClass *type) {
    if (holder == nullptr) throw EKUnexpectedExecutionPoint();
    KScriptObj *held = holder->Get();
    if (held == nullptr || held->ObjectKind != KindParsedExp) throw EKUnexpectedExecutionPoint();
    WithPooledWorks(engine, [&] {
        KBuildParsingWork *work = engine->Codegen->WorksPool.TakeWork();
        BuildExpression(engine, work, static_cast<KScriptParsedExp *>(held), scope, routine, type, true);
        auto built = std::make_unique<KScriptBuiltExp>(std::move(work->Code), std::move(work->Routes));
        // An instance's copy of a generic's field starts with the generic's expression, which the
        // generic keeps.
        if (!deleteParsed) holder->Release();
        holder->Reset(built.release());
    });
}

void AppendBuiltCode(KScriptEngine *engine, KBytecode &code, const KRtStackWind &routes, KRtStackWind &blockRoutes) {
    KBytecode &assembly = engine->Codegen->Assembly.AssemblyCode;
    const int32_t end = assembly.End();
    blockRoutes.AppendShifted(routes, end);
    assembly.InsertCode(end, code);
}
