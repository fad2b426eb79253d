// The operator items of the walk other than "." and "?": "(" is stacked, ")" applies down to its
// "(", every other operator first applies what binds tighter and is then stacked; "&&" and "||"
// also lay down their lazy instruction, whose jump is written when the operator is applied. A
// prefix "+", "-", "*" or "&" after a bracketed name that is no type is its binary twin.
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

// The infix twin of a prefix operator that has one ("+", "-", "*", "&"); OpNone for any other.
int InfixTwin(const KExpressionCompile &compile, const Item &item) {
    if (item.Kind != Exp::ItemOperation) return OpNone;
    const KExpressionEngine &operators = *compile.Engine->ExpressionEngine;
    const KExpOperation &prefix = operators.Operation(Exp::As<Exp::KSeqItemOperation>(item).Operation);
    if (prefix.Kind != KExpOperation::KindPrefix || prefix.Twin == OpNone) return OpNone;
    return operators.Operation(prefix.Twin).Kind == KExpOperation::KindInfix ? prefix.Twin : OpNone;
}

// Whether the items from `open` to `close` are "(", a name or a name path, ")", with brackets of
// their own around it or its parts (`((a))`, `((a).b)`): what the parser reads as a cast when an
// operand follows.
bool EnclosesNamePath(const KExpressionCompile &compile, const Item *open, const Item *close) {
    for (const Item *item = compile.Next(open); item != close; item = compile.Next(item)) {
        if (item->Kind == Exp::ItemName) continue;
        if (item->Kind != Exp::ItemOperation) return false;
        const int op = Exp::As<Exp::KSeqItemOperation>(*item).Operation;
        if (op != OpMember && op != OpOpenParen && op != OpCloseParen) return false;
    }
    return true;
}

void StackOperator(KExpressionCompile &compile, int op, const Item *item) {
    PopOperators(compile.Engine, compile.Work, compile.Discard, op);
    if (op == OpLogicalAnd || op == OpLogicalOr) {
        Stack(compile, op, item, compile.Code().End());
        AppendInstruction(compile.Code(), &compile.Routes(), KInstruction(LazyInstruction(op)));
    } else {
        Stack(compile, op, item);
    }
}

// ")" of a group: the operators inside are applied and the "(" is dropped. The parser reads "(x)"
// followed by an operand as a cast; a name that is a type has taken the cast already, so here x is
// no type and the brackets only group it: a prefix "+", "-", "*" or "&" after them is the binary
// operator (`(x) - 1`). Any other operand straight after the group has no operator joining it to
// the group's value.
const Item *CloseGroup(KExpressionCompile &compile, const Item *item) {
    KBuildParsingWork::KOpStack &operators = compile.Work->Operators;
    const Item *open =
        operators.Count() != 0 && operators.Last().Operator == OpOpenParen ? operators.Last().Item : nullptr;
    CloseBracket(compile.Engine, compile.Work, compile.Discard);
    const Item *next = compile.Next(item);
    if (next == nullptr || !StartsOperand(compile, *next)) return next;
    const int twin = InfixTwin(compile, *next);
    if (twin == OpNone || open == nullptr || !EnclosesNamePath(compile, open, item))
        compile.Report(InternationalMessage(MessageErrorInExpression), *next);
    StackOperator(compile, twin, next);
    return compile.Next(next);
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
    StackOperator(compile, op, item);
    return compile.Next(item);
}
