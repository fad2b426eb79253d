/*
 * Turns the operand on top of the calling work's stack into the object of a member call, and then
 * into the outcome of that call. The arguments are resolved first, since the chosen member decides
 * whether a result slot is needed and which part of the object is passed. The object is pushed
 * before the call is emitted and released after it. The same operand entry then stands for the
 * function's value, or for a procedure call without one.
 */
#include "codegen/calls/CallWithTemporary.h"

#include "base/ScriptEngine.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandClasses.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "core/Kexceptions.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "semantics/NameResolution.h"

namespace {
using KItem = KScriptParsedType::KSeqItem;
using KOperand = KBuildParsingWork::KEmulatorItem;

// Where the call's source range ends: at the returned item, else at the expression's last item.
KSourcePosition CallEnd(const KScriptParsedExp &expression, const KItem *after) {
    if (after != nullptr) return after->End;
    const KItem *last = expression.First();
    if (last == nullptr) throw KException(UString(u"Out of storage"));
    for (const KItem *next = expression.Next(last); next != nullptr; next = expression.Next(next)) last = next;
    return last->End;
}
}  // namespace

const KItem *BuildCallWithTemporary(const KExpressionCompile &compile, const KItem *opening, const KItem *first,
                                    const KScriptLexeme &name, int wantedKind, KScriptLookup &cursor) {
    KScriptEngine *engine = compile.Engine;
    KBuildParsingWork *work = compile.Work;
    work->Operands.Last();  // an empty operand stack is an internal error
    const int slot = work->Operands.Count() - 1;
    const KItem *after = ResolveCall(compile, opening, &name, wantedKind, ResolveModeMember, cursor, false);
    const KScriptClass::KRoutineEnvelop &entry = SelectedRoutineEntry(cursor);
    const KScriptObjRoutine &called = *entry.Routine;
    KScriptClass *result = nullptr;
    if (called.ObjectKind == KindFunction) {
        result = ResolvedClass(called.At(0).Type);
        const int32_t size = StackSizeOf(result);
        // Inserted before the object's code, so the slot lies beneath the object and remains on
        // the stack once the object has been released.
        KInsertCursor::AtStart(work->Operands[slot])
            .Insert(*work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, size),
                    KWindRecord::StackChange(size));
    }
    // A virtual method gets 0 here. The release after the call must be given the same offset as
    // the push.
    const int32_t thisOffset = cursor.Kind == KindMethod ? entry.PartOffset : 0;
    EmitOperandPush(engine, *work, work->Operands[slot], thisOffset);
    EmitMemberCall(engine, work, cursor, false);
    // Looked up again by index: emitting the call adds and removes operands for the arguments'
    // releases, which can leave an earlier reference dangling.
    KOperand &object = work->Operands[slot];
    object.CodePosition = work->Code->End();
    work->Routes->InsertMark(object.CodePosition);
    InsertOperandRelease(engine, *work, object.CodePosition, object, thisOffset);
    object.SourceRange = {(first != nullptr ? first : opening)->Begin, CallEnd(*compile.Expression, after)};
    if (result != nullptr) {
        object.Kind = KOperand::OperandValue;
        object.StaticType = result;
        object.IsValue = IsValueClass(result) ? 1 : 0;
    } else {
        object.Kind = KOperand::OperandProcedureCall;
    }
    return after;
}
