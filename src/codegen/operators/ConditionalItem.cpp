// The conditional operator "?": condition ? first : second, compiled at once when the "?" item is
// reached. Each branch is compiled in a pooled work of its own and spliced in behind the condition:
//
//   ConditionalIf            the bool stays; false jumps to RemoveBool
//   mark, E_SL_Remove        the bool goes; an exception pending from the condition takes its route
//   first branch             its result pushed
//   ShortJump                over the rest
//   mark, routed release     the landing pad of an exception raised in the first branch: its result
//   RemoveBool               the false path's bool goes
//   second branch            its result pushed
//
// The route list models the code as one straight stack: the pad releases the first result, and
// the false path's bool is recorded before RemoveBool, so both branches start from the same level
// and an exception in either branch lands on the releases of what that branch has on the stack.
//
// Two null branches push nothing: the conditional is then a null literal of its own, pushed only
// where it is used, so it stands wherever a plain null does (a store, a setter, an argument, a
// comparison with null).
#include "codegen/operators/ConditionalItem.h"

#include <cstdint>

#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "codegen/operators/OperatorPrecedence.h"
#include "core/Kexceptions.h"
#include "parser/OperatorTable.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;

constexpr int32_t LongestShortJump = INT16_MAX;
constexpr int32_t BoolSize = 4;

class KConditional {
public:
    KConditional(KExpressionCompile &compile, const Item *question) : compile(compile), question(question) {}

    const Item *Compile() {
        PopOperators(compile.Engine, compile.Work, compile.Discard, OpConditional);
        CheckCondition();
        const Item *colon = CompileBranch(compile.Next(question), Exp::ItemConditionalIfElse, first);
        const Item *end = CompileBranch(compile.Next(colon), Exp::ItemConditionalIfEnd, second);
        nullBranches = IsNullLiteral(Result(first)) && IsNullLiteral(Result(second));
        if (!nullBranches) {
            PushNullLiteral(*first);
            PushNullLiteral(*second);
        }
        if (OperandClass(Result(first)) != OperandClass(Result(second)))
            Report(ConditionalBranchTypesDiffer, *question);
        AddLandingPad();
        EmitBranches();
        BecomeResult();
        compile.Engine->Codegen->WorksPool.ReleaseWork(second);
        compile.Engine->Codegen->WorksPool.ReleaseWork(first);
        return compile.Next(end);
    }

private:
    [[noreturn]] void Report(const char16_t *text, const KScriptLexeme &range) const {
        compile.Report(UString(text), range);
    }
    static Operand &Result(KBuildParsingWork *branch) { return branch->Operands.Last(); }
    static int32_t CodeSize(const KBuildParsingWork *branch) { return branch->Code->End(); }
    bool IsNullLiteral(const Operand &operand) const {
        return operand.Kind == Operand::OperandConstant && operand.StaticType == compile.Engine->ClassNull;
    }

    // A null branch beside a branch of another kind pushes its null after all.
    void PushNullLiteral(KBuildParsingWork &branch) {
        int slot = branch.Operands.Count() - 1;
        if (IsNullLiteral(branch.Operands[slot])) MaterializeOperand(compile.Engine, branch, slot, -1);
    }

    void CheckCondition() {
        KBuildParsingWork &work = *compile.Work;
        switch (work.Operands.Last().Kind) {
        case Operand::OperandMethodName:
            Report(ConditionalConditionMethodName, *question);
        case Operand::OperandProcedureCall:
            Report(ConditionalConditionProcedure, *question);
        default:
            break;
        }
        int slot = work.Operands.Count() - 1;
        MaterializeOperand(compile.Engine, work, slot, -1);
        const Operand &condition = work.Operands[slot];
        const bool isValue = condition.Kind == Operand::OperandConstant || condition.Kind == Operand::OperandValue;
        if (!isValue || condition.StaticType != compile.Engine->ClassBool)
            Report(ConditionalConditionNotBool, *question);
    }

    // Compiles the branch from `start` into a new pooled work, which must stop at an item of
    // `endKind`; its result is made a value on the stack, but for a null literal, whose push waits
    // until the other branch is known. Returns that end item.
    const Item *CompileBranch(const Item *start, int endKind, KBuildParsingWork *&branch) {
        if (start == nullptr) throw EKUnexpectedExecutionPoint();
        branch = compile.Engine->Codegen->WorksPool.TakeWork();
        const Item *end = CompileExpressionItems(compile.Engine, branch, compile.Expression, start, compile.Scope,
                                                 compile.Routine, compile.Class, compile.ThisParameter, false, -1);
        if (end == nullptr || end->Kind != endKind) throw EKUnexpectedExecutionPoint();
        int slot = branch->Operands.Count() - 1;
        const Operand &result = branch->Operands[slot];
        switch (result.Kind) {
        case Operand::OperandMethodName:
            Report(ConditionalBranchMethodName, result.SourceRange);
        case Operand::OperandProcedureCall:
            Report(ConditionalBranchProcedure, result.SourceRange);
        case Operand::OperandValue:
            break;
        default:
            if (IsNullLiteral(result)) break;
            // A literal's push is there already.
            MaterializeOperand(compile.Engine, *branch, slot, -1);
            break;
        }
        return end;
    }

    // Behind the first branch: the jump over the rest, and the release of the first result where
    // an exception raised in the first branch lands. The jump goes in last, when the pad's length
    // is known.
    void AddLandingPad() {
        KBuildParsingWork &branch = *first;
        const int32_t pad = CodeSize(first);
        branch.Routes->InsertMark(pad);
        int32_t cursor = pad;
        if (!nullBranches) ReleaseOperand(compile.Engine, branch, cursor, branch.Operands.Count() - 1, true);
        const int32_t padLength = cursor - pad;
        const int32_t overSecond = int32_t(KVMOp_ShortJump::OpLength) + padLength +
                                   int32_t(KVMOp_RemoveBool::OpLength) + CodeSize(second);
        CheckDistance(overSecond);
        int32_t jumpAt = pad;
        InsertInstruction(*branch.Code, branch.Routes.get(), jumpAt,
                          KInstruction(KVMOp::ShortJump).Set(KVMOp_ShortJump::ShortJump, overSecond));
    }

    void CheckDistance(int32_t distance) const {
        if (distance > LongestShortJump)
            ReportOperandCodeTooLarge(compile.Engine, *question,
                                      UString(compile.Engine->ExpressionEngine->Operation(OpConditional).Symbol));
    }

    void Splice(KBuildParsingWork *branch) {
        const int32_t end = compile.Code().End();
        compile.Routes().InsertList(end, *branch->Routes, CodeSize(branch));
        compile.Code().InsertCode(end, *branch->Code);
    }

    void EmitBranches() {
        KBytecode &code = compile.Code();
        KRtStackWind &routes = compile.Routes();
        const int32_t toSecond =
            int32_t(KVMOp_ConditionalIf::OpLength) + int32_t(KVMOp_E_SL_Remove::OpLength) + CodeSize(first);
        CheckDistance(toSecond);
        AppendInstruction(code, &routes, KInstruction(KVMOp::ConditionalIf).Set(KVMOp_ConditionalIf::Jump, toSecond));
        routes.InsertMark(code.End());
        AppendInstruction(code, &routes, KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-BoolSize));
        Splice(first);
        // The false path arrives here with the bool still on the stack.
        routes.Append(code.End(), BoolSize);
        AppendInstruction(code, &routes, KInstruction(KVMOp::RemoveBool), KWindRecord::StackChange(-BoolSize));
        Splice(second);
    }

    // The condition's record becomes the conditional's value: a null literal when both branches
    // are, whose push goes in at the end of the conditional's code.
    void BecomeResult() {
        Operand &condition = compile.Operands().Last();
        const Operand &taken = Result(first);
        Operand result;
        result.Kind = nullBranches ? Operand::OperandConstant : Operand::OperandValue;
        result.SourceRange = {condition.SourceRange.Begin, Result(second).SourceRange.End};
        result.StartPosition = condition.StartPosition;
        result.CodePosition = compile.Code().End();
        result.LastDataPointerOp = -1;
        result.AddressPushed = taken.AddressPushed;
        result.StaticType = taken.StaticType;
        result.IsValue = taken.IsValue;
        condition = result;
    }

    KExpressionCompile &compile;
    const Item *question;
    KBuildParsingWork *first = nullptr;
    KBuildParsingWork *second = nullptr;
    bool nullBranches = false;
};

}  // namespace

const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item) {
    return KConditional(compile, item).Compile();
}
