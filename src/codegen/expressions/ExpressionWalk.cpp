// The walk over an expression's items and the end of an expression.
#include "codegen/expressions/ExpressionCompiler.h"

#include "base/CompilePlace.h"
#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/expressions/CallItems.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/IndexerItem.h"
#include "codegen/expressions/LiteralItems.h"
#include "codegen/expressions/MemberAccess.h"
#include "codegen/expressions/NameItems.h"
#include "codegen/expressions/OperandRelease.h"
#include "codegen/operators/ApplyOperator.h"
#include "codegen/operators/ConditionalItem.h"
#include "codegen/operators/OperatorItems.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/ScriptClass.h"
#include "parser/OperatorTable.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;

// Operator ids that may stand first on the operator stack of a statement whose value is dropped:
// the assignment and the increments and decrements.
bool IsStatementOperator(int op) {
    return op == OpAssign || op == OpPreIncrement || op == OpPostIncrement || op == OpPreDecrement ||
           op == OpPostDecrement;
}

const Item *CompileOperation(KExpressionCompile &compile, const Item *item) {
    // The member and conditional operators have steps of their own; every other operator id goes
    // through the common operator step.
    switch (Exp::As<Exp::KSeqItemOperation>(*item).Operation) {
    case OpMember:
        return CompileMemberAccess(compile, item);
    case OpConditional:
        return CompileConditionalItem(compile, item);
    default:
        return CompileOperatorItem(compile, item);
    }
}

// The step of one item; returns the item at which the walk goes on.
const Item *CompileItem(KExpressionCompile &compile, const Item *item) {
    switch (item->Kind) {
    case Exp::ItemName:
        return CompileNameItem(compile, item);
    case Exp::ItemMethodArgsBegin:
        return CompileCallItem(compile, item);
    case Exp::ItemIndexerArgsBegin:
        return CompileIndexerItem(compile, item);
    case Exp::ItemOperation:
        return CompileOperation(compile, item);
    case Exp::ItemChar:
    case Exp::ItemInt:
    case Exp::ItemDouble:
    case Exp::ItemString:
    case Exp::ItemBool:
        return CompileLiteralItem(compile, item);
    case Exp::ItemNull:
        return CompileNullItem(compile, item);
    case Exp::ItemThis:
        return CompileThisItem(compile, item);
    // End items do not get this far, because the walk tests for them before it calls a step.
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

bool IsEndItem(const Item *item) {
    // These items belong to the construct around the walk, so they are handed back to the caller
    // uncompiled: in `f(a, b)` the walk over a stops at the comma and the one over b at the
    // parenthesis.
    return item->Kind == Exp::ItemConditionalIfElse || item->Kind == Exp::ItemConditionalIfEnd ||
           item->Kind == Exp::ItemArgsDelimiter || item->Kind == Exp::ItemArgsEnd;
}

// A dropped value must come from an assignment, an increment, a decrement or a call.
void CheckDroppedValue(const KExpressionCompile &compile) {
    const KBuildParsingWork &work = *compile.Work;
    bool accepted;
    // The bottom entry decides, as it is applied last: `a = b + c` has the assignment at index 0
    // and passes, while `a + b` has the addition there and is reported.
    if (work.Operators.Count() != 0) {
        accepted = IsStatementOperator(work.Operators[0].Operator);
    } else {
        // With no operator pending there must be exactly one operand, and of a kind that a call
        // leaves behind; a lone OperandVariable is reported.
        accepted = work.Operands.Count() == 1 && (work.Operands[0].Kind == Operand::OperandValue ||
                                                   work.Operands[0].Kind == Operand::OperandProcedureCall);
    }
    if (!accepted) compile.Report(InternationalMessage(MessageAssignmentExpected), *compile.Expression);
}

// The end of the expression: the discard check, the pending operators, the release of a dropped value.
void FinishExpression(KExpressionCompile &compile) {
    KBuildParsingWork &work = *compile.Work;
    // Has to come before the loop, since the check reads the operators while they are still
    // pending.
    if (compile.Discard) CheckDroppedValue(compile);
    // Runs from the top of the stack down, so in `a = b + c` the addition at index 1 yields its
    // value before the assignment at index 0 uses it.
    for (int index = work.Operators.Count() - 1; index >= 0; --index)
        ApplyOperator(compile.Engine, &work, compile.Discard, index, true);
    if (!compile.Discard) return;
    const int top = work.Operands.Count() - 1;
    // A procedure call left no value, so there is nothing to release for it.
    if (top >= 0 && work.Operands[top].Kind != Operand::OperandProcedureCall) {
        int32_t cursor = compile.Code().End();
        // Marked before the release is emitted, so that routes from the expression's code land on
        // the release.
        compile.Routes().InsertMark(cursor);
        ReleaseOperand(compile.Engine, work, cursor, top, true);
    }
    work.Operands.SetCount(0);
}

}  // namespace

void KExpressionCompile::Report(const UString &text, const KScriptLexeme &range) const {
    // The method is declared [[noreturn]], so this call must not come back; callers go on as if
    // the reported condition were excluded.
    Engine->Diagnostics->ReportErrorAt(text, range);
}

KBuildParsingWork::KEmulatorItem &KExpressionCompile::Push(int32_t kind, const KScriptLexeme &range) {
    Operand operand;
    operand.Kind = kind;
    operand.SourceRange = range;
    Work->Operands.Add(operand);
    // Refers to the record on the stack, not to the local copy, so fields that a caller sets
    // afterwards take effect there.
    return Work->Operands[Work->Operands.Count() - 1];
}

const Item *CompileExpressionItems(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                                   const Item *start, KScriptContext *scope, KScriptObjRoutine *routine,
                                   KScriptClass *type, KScriptLocalVars::KLocalVar *thisParameter, bool discard,
                                   int argumentModifier) {
    KExpressionCompile compile;
    compile.Engine = engine;
    compile.Work = work;
    compile.Expression = expression;
    compile.Scope = scope;
    compile.Routine = routine;
    compile.Class = type;
    compile.ThisParameter = thisParameter;
    compile.Discard = discard;
    compile.ArgumentModifier = argumentModifier;
    // Both conditions are needed: in `Point p(1, 2);` the walk from the first item sees
    // constructor form, while a walk over an argument starts later and must treat its own
    // parenthesis as an ordinary call.
    compile.InitialiserStart = expression->Target.Kind != Exp::KTarget::None && start == expression->First();
    work->CurrentItem = start;

    KCompilePlace place(*engine, *expression);
    const Item *item = start;
    while (item != nullptr) {
        // Moved before the step runs, so the place already names this item if the step fails.
        place.MoveTo(*item);
        if (IsEndItem(item)) {
            work->EndItem = item;
            FinishExpression(compile);
            return item;
        }
        // A step may consume several items: an event invocation returns the item after its closing
        // parenthesis.
        item = CompileItem(compile, item);
    }
    // Tested before Items.Last() is read, which needs at least one item.
    if (expression->IsEmpty()) throw KException(UString(u"Out of storage"));
    work->EndItem = expression->Items.Last();
    FinishExpression(compile);
    return nullptr;
}
