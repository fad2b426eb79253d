// The operator items of the walk other than "." and "?": "(" is stacked, ")" applies down to its
// "(", every other operator first applies what binds tighter and is then stacked; "&&" and "||"
// also lay down their lazy instruction, whose jump is written when the operator is applied.
#include "codegen/operators/OperatorItems.h"

#include "base/ScriptEngine.h"
#include "codegen/operators/OperatorMembers.h"
#include "codegen/operators/OperatorPrecedence.h"
#include "core/Localization.h"
#include "parser/OperatorTable.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;

void Stack(KExpressionCompile &compile, int op, const Item *item, int32_t position = 0) {
    KBuildParsingWork::KOpStackItem entry;
    entry.Operator = op;
    entry.Position = position;
    entry.Item = item;
    compile.Work->Operators.Add(entry);
}

// Whether `item` begins an operand: a name, a literal, null, this, "(" or a prefix operator.
bool StartsOperand(const KExpressionCompile &compile, const Item &item) {
    switch (item.Kind) {
    case Exp::ItemName:
    case Exp::ItemChar:
    case Exp::ItemInt:
    case Exp::ItemDouble:
    case Exp::ItemString:
    case Exp::ItemBool:
    case Exp::ItemNull:
    case Exp::ItemThis:
    case Exp::ItemMethodArgsBegin:
        return true;
    case Exp::ItemOperation: {
        const int op = Exp::As<Exp::KSeqItemOperation>(item).Operation;
        return op == OpOpenParen || compile.Engine->ExpressionEngine->Operation(op).Kind == KExpOperation::KindPrefix;
    }
    default:
        return false;
    }
}

// ")" of a group: the operators inside are applied and the "(" is dropped. An operand straight
// after the group has no operator joining it to the group's value: `(x) - 1`, read as the cast of
// -1 when x is no type, would otherwise lose x.
const Item *CloseGroup(KExpressionCompile &compile, const Item *item) {
    CloseBracket(compile.Engine, compile.Work, compile.Discard);
    const Item *next = compile.Next(item);
    if (next != nullptr && StartsOperand(compile, *next))
        compile.Report(InternationalMessage(MessageErrorInExpression), *next);
    return next;
}

}  // namespace

const Item *CompileOperatorItem(KExpressionCompile &compile, const Item *item) {
    const int op = Exp::As<Exp::KSeqItemOperation>(*item).Operation;
    switch (op) {
    case OpOpenParen:
        Stack(compile, op, item);
        return compile.Next(item);
    case OpCloseParen:
        return CloseGroup(compile, item);
    default:
        break;
    }
    PopOperators(compile.Engine, compile.Work, compile.Discard, op);
    if (op == OpLogicalAnd || op == OpLogicalOr) {
        Stack(compile, op, item, compile.Code().End());
        AppendInstruction(compile.Code(), &compile.Routes(), KInstruction(LazyInstruction(op)));
    } else {
        Stack(compile, op, item);
    }
    return compile.Next(item);
}
