#include "codegen/operators/OperatorPrecedence.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/operators/ApplyOperator.h"
#include "core/Kexceptions.h"
#include "model/ScriptClass.h"
#include "parser/OperatorTable.h"

namespace {

// Whether the stacked operator `stacked` is applied before `incoming` is stacked: it binds
// tighter, or as tight and groups to the left. Levels are signed bytes.
bool AppliedBefore(const KExpOperation &incoming, const KExpOperation &stacked) {
    if (incoming.Level > stacked.Level) return true;
    return incoming.Level == stacked.Level && stacked.Associativity == KExpOperation::LeftToRight;
}

// Whether the record of the object a member applies to lies beneath the member's record: an
// instance property, an indexer, or a method reached through "." on an object. A static property
// and a bare method name (in a static routine too) have none.
bool HasObjectRecord(const KBuildParsingWork::KEmulatorItem &operand) {
    using KOperand = KBuildParsingWork::KEmulatorItem;
    switch (operand.Kind) {
    case KOperand::OperandProperty:
        return (operand.Member.Property->Flags & KScriptClass::PropertyStatic) == 0;
    case KOperand::OperandIndexer:
        return true;
    case KOperand::OperandMethodName:
        return operand.ThroughObject != 0;
    default:
        return false;
    }
}

}  // namespace

void PopOperators(KScriptEngine *engine, KBuildParsingWork *work, bool discard, int operation) {
    const KExpressionEngine &table = *engine->ExpressionEngine;
    const KExpOperation &incoming = table.Operation(operation);
    int index = work->Operators.Count() - 1;
    for (; index >= 0; --index) {
        if (!AppliedBefore(incoming, table.Operation(work->Operators[index].Operator))) break;
        ApplyOperator(engine, work, discard, index, false);
    }
    work->Operators.SetCount(index + 1);
}

void CloseBracket(KScriptEngine *engine, KBuildParsingWork *work, bool discard) {
    int index = work->Operators.Count() - 1;
    for (; index >= 0 && work->Operators[index].Operator != OpOpenParen; --index)
        ApplyOperator(engine, work, discard, index, false);
    // The parser balances the brackets; a missing "(" is the list's own error.
    work->Operators.SetCount(index);
}

int LeftOperandSlot(const KBuildParsingWork &work, int right) {
    const int left = HasObjectRecord(work.Operands[right]) ? right - 2 : right - 1;
    // The parser never leaves a binary operator without its left operand.
    if (left < 0) throw EKListError(UString(u"No previous list item"));
    return left;
}

UString OperatorSymbolText(KScriptEngine *engine, const KBuildParsingWork::KOpStackItem &entry) {
    if (entry.Operator == OpCast) return UString(u"(") + entry.CastTarget->GetText() + u")";
    return UString(engine->ExpressionEngine->Operation(entry.Operator).Symbol);
}

void ReportOperandCodeTooLarge(KScriptEngine *engine, const KScriptLexeme &at, const UString &symbol) {
    engine->Diagnostics->ReportErrorAt(FillText(OperandCodeTooLarge, symbol), at);
}
