/*
 * Turns a parsed call into bytecode in two phases that share the calling work's SubWorks list. The
 * first compiles each argument into a pooled work of its own, leaves the argument's operand last
 * there, and selects the member from those operands. The second converts each operand to its
 * parameter, moves code and routes into the calling work, appends the call and then the releases
 * in reverse order. The pool takes the works back at the very end, because the releases still read
 * their operands.
 */
#include "codegen/calls/CallEmission.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/LibraryCall.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/code/IntrinsicEmission.h"
#include "codegen/expressions/Conversions.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandClasses.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "semantics/RoutineFrames.h"

namespace {
using KItem = KScriptParsedType::KSeqItem;
using KOperand = KBuildParsingWork::KEmulatorItem;
using E = KScriptParsedExp;
using L = KScriptLookup;
using V = KScriptLocalVars;

// The argument work's operand made a value on the stack, or an address for ref and out; reports
// what cannot be an argument.
void FinishArgument(KScriptEngine *engine, KBuildParsingWork &argument, int modifier, const KItem &first) {
    int slot = argument.Operands.Count() - 1;
    const KOperand &operand = argument.Operands.Last();
    switch (operand.Kind) {
    case KOperand::OperandVariable:
    case KOperand::OperandField:
        MaterializeOperand(engine, argument, slot, modifier);
        // Kept for ConvertCallArguments, which hands it to ConvertToClass together with the
        // parameter's own modifier.
        argument.ArgumentModifier = modifier;
        return;
    case KOperand::OperandDataPointer:
    case KOperand::OperandConstant:
    case KOperand::OperandValue:
    case KOperand::OperandProperty:
    case KOperand::OperandIndexer:
        // Only variables and fields count here as places that a modifier can address. The kinds in
        // this group are pushed as plain values, so a modifier in front of one is reported.
        if (modifier != V::ModifierNone)
            engine->Diagnostics->ReportErrorAt(
                FillText(ModifierNeedsVariable, KeywordText(modifier)), first);
        MaterializeOperand(engine, argument, slot, V::ModifierNone);
        return;
    case KOperand::OperandMethodName:
        engine->Diagnostics->ReportErrorAt(UString(MethodNameAsEventArgument), operand.SourceRange);
    case KOperand::OperandProcedureCall:
        engine->Diagnostics->ReportErrorAt(UString(ProcedureAsArgument), operand.SourceRange);
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// The frame offset of the this parameter of a virtual method: behind the result, if any.
int32_t ThisFrameOffset(const KScriptObjRoutine &routine) {
    // The parameter list may open with the result, so [result, this, a] gives index 1 and [this,
    // a] gives 0. A list without a this parameter at that index is an internal error.
    const int index = routine.Count() > 1 && routine.At(0).Modifier == V::ModifierResult ? 1 : 0;
    if (routine.Count() <= index || routine.At(index).Modifier != V::ModifierThis) throw EKUnexpectedExecutionPoint();
    return routine.At(index).FrameOffset;
}

void AppendCall(KScriptEngine *engine, KBuildParsingWork &work, const L &cursor) {
    KScriptObjRoutine *routine = SelectedRoutineEntry(cursor).Routine;
    KBytecode &code = *work.Code;
    // The instruction carries the slot index and the place of this, not a routine, so a virtual
    // call makes no post-link entry here. The cast relies on the cursor's kind matching its entry.
    if (cursor.Kind == KindVirtualMethod) {
        const auto &slot =
            static_cast<const KScriptClass::KRtti::KVirtualRoutineEnvelop &>(SelectedRoutineEntry(cursor));
        AppendInstruction(code, work.Routes.get(),
                          KInstruction(KVMOp::CallVirtual)
                              .Set(KVMOp_CallVirtual::ThisOffset, ThisFrameOffset(*routine))
                              .Set(KVMOp_CallVirtual::Index, slot.SlotIndex));
        return;
    }
    AppendRoutineCall(engine, work, routine);
}

// Releases an argument work's operand into the code of `receiving` at its end.
void ReleaseArgument(KScriptEngine *engine, KBuildParsingWork &receiving, const KOperand &operand, bool routed) {
    // The release reads the operand from the receiving work's operand list: it stands there for the
    // time of the release only.
    receiving.Operands.Add(operand);
    int32_t end = receiving.Code->End();
    try {
        ReleaseOperand(engine, receiving, end, receiving.Operands.Count() - 1, routed);
    } catch (...) {
        // The borrowed operand is taken off on the failing path too, so that the receiving work's
        // list keeps its old length.
        receiving.Operands.Decrease();
        throw;
    }
    receiving.Operands.Decrease();
}
}  // namespace

const KItem *CompileCallArguments(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                                  const KItem *opening, KScriptContext *scope, KScriptObjRoutine *routine,
                                  KScriptClass *type, KScriptLocalVars::KLocalVar *thisParameter) {
    // The modifier of the first argument is kept in the opening item, that of a later one in the
    // delimiter before it: for (ref a, b) the bracket carries ref and the comma carries the
    // modifier of b.
    int modifier = static_cast<const E::KSeqItemArgsBegin *>(opening)->Modifier;
    const KItem *item = expression->Next(opening);
    if (item == nullptr) throw EKUnexpectedExecutionPoint();
    // An empty list adds no argument work. Later steps read SubWorks as exactly this call's
    // arguments, and a count of 0 as a call without them, so the list has to be empty on entry.
    if (item->Kind == E::ItemArgsEnd) return item;
    for (;;) {
        KBuildParsingWork *argument = engine->Codegen->WorksPool.TakeWork();
        work->SubWorks.Add(argument);
        const KItem *end = CompileExpressionItems(engine, argument, expression, item, scope, routine, type,
                                                  thisParameter, false, modifier);
        FinishArgument(engine, *argument, modifier, *item);
        if (end == nullptr || end->Kind != E::ItemArgsDelimiter) return end;
        modifier = E::As<E::KSeqItemArgsDelimiter>(*end).Modifier;
        item = expression->Next(end);
        if (item == nullptr) throw EKUnexpectedExecutionPoint();
    }
}

const KItem *ResolveCall(const KExpressionCompile &compile, const KItem *opening, const KScriptLexeme *name,
                         int wantedKind, int accessMode, KScriptLookup &cursor, bool returnClosing) {
    const KItem *closing = CompileCallArguments(compile.Engine, compile.Work, compile.Expression, opening,
                                                compile.Scope, compile.Routine, compile.Class, compile.ThisParameter);
    if (closing == nullptr) throw EKUnexpectedExecutionPoint();
    SelectMember(compile.Engine, *compile.Work, name != nullptr ? *name : EmptyLexeme, wantedKind, accessMode,
                 compile.Class, cursor, *opening, *closing);
    return returnClosing ? closing : compile.Next(closing);
}

void ConvertCallArguments(KScriptEngine *engine, KBuildParsingWork *work, const KScriptLookup &cursor) {
    const int count = work->SubWorks.Count();
    if (count == 0) return;
    // Argument i is paired with entry i, so this list has to begin at the first declared
    // parameter, unlike a routine's own list, which may open with the result and this.
    const KCalleeParameters parameters = CalleeParameters(cursor);
    for (int i = 0; i < count; ++i) {
        KBuildParsingWork &argument = *work->SubWorks[i];
        const V::KLocalVar &parameter = parameters.At(i);
        // Conversion works on the argument's own code and operand, so it has to come before the
        // splice below.
        ConvertToClass(engine, argument, argument.Operands.Count() - 1, argument.ArgumentModifier,
                       ResolvedClass(parameter.Type), parameter.Modifier);
        // Read anew for each argument, as the previous splice moved the end. Routes and code go in
        // at this one offset; reading the end again after the code insert would part them.
        const int32_t end = work->Code->End();
        work->Routes->InsertList(end, *argument.Routes, argument.Code->End());
        work->Code->InsertCode(end, *argument.Code);
    }
}

void EmitMemberCall(KScriptEngine *engine, KBuildParsingWork *work, KScriptLookup &cursor, bool exceptionCheck) {
    ConvertCallArguments(engine, work, cursor);
    AppendCall(engine, *work, cursor);
    if (exceptionCheck && work->SubWorks.Count() == 0)
        AppendInstruction(*work->Code, work->Routes.get(), KInstruction(KVMOp::E_ExceptionJump), KWindRecord::Routed());
    ReleaseArgumentWorks(engine, work, work, exceptionCheck);
}

void ReleaseArgumentWorks(KScriptEngine *engine, KBuildParsingWork *receiving, KBuildParsingWork *owner,
                          bool exceptionCheck) {
    for (int i = owner->SubWorks.Count() - 1; i >= 0; --i) {
        receiving->Routes->InsertMark(receiving->Code->End());
        // With three arguments the order is 2, 1, 0, and only index 0, the last one released, can
        // be routed.
        ReleaseArgument(engine, *receiving, owner->SubWorks[i]->Operands.Last(), exceptionCheck && i == 0);
    }
    engine->Codegen->WorksPool.ReleaseWorks(owner->SubWorks);
}

void AppendRoutineCall(KScriptEngine *engine, KBuildParsingWork &work, KScriptObjRoutine *routine) {
    KBytecode &code = *work.Code;
    int32_t end = code.End();
    switch (routine->NativeMarker) {
    case KScriptObjRoutine::NativeBody:
        InsertRoutineCall(engine, work, KInsertCursor(end), routine);
        return;
    case KScriptObjRoutine::NativeIntrinsic: {
        const IntrinsicEmitter emitter = IntrinsicEmitterOf(routine->Intrinsic);
        if (emitter == nullptr) throw EKUnexpectedExecutionPoint();
        EmitIntrinsic(*emitter, work, end);
        return;
    }
    case KScriptObjRoutine::NativeLibrary: {
        // Saves the offset at which the call starts before the emission gets a cursor on `end`;
        // the post-link entry is made for this offset.
        const int32_t at = end;
        EmitLibraryCall(engine, work, KInsertCursor(end), routine);
        code.AddPostLink(KBytecode::PostLinkLibrary, at);
        return;
    }
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

int CallArgumentsSize(const KScriptLocalVars &parameters) {
    const int count = parameters.Count();
    if (count == 0) return 0;
    int first;
    // `first` skips the hidden entries: [result, this, a, b] gives 2, [result, a] and [this, a]
    // give 1, and [a] gives 0. For the first of these lists the size is the slot size of a plus
    // that of b.
    if (parameters.At(0).Modifier == KScriptLocalVars::ModifierResult)
        first = count >= 2 && parameters.At(1).Modifier == KScriptLocalVars::ModifierThis ? 2 : 1;
    else
        first = parameters.At(0).Modifier == KScriptLocalVars::ModifierThis ? 1 : 0;
    int size = 0;
    for (int i = first; i < count; ++i) size += ParameterSlotSize(parameters.At(i));
    return size;
}
