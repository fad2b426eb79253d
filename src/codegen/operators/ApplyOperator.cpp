// The common head of every operator application: which operand records the operator takes, the
// operands no operator accepts, and the branch that writes the operator's code.
#include "codegen/operators/ApplyOperator.h"

#include "base/ScriptEngine.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/operators/Assignment.h"
#include "codegen/operators/CastOperator.h"
#include "codegen/operators/IncrementOperators.h"
#include "codegen/operators/OperatorMembers.h"
#include "codegen/operators/OperatorPrecedence.h"
#include "codegen/operators/PointerOperators.h"
#include "core/Kexceptions.h"
#include "model/ScriptClass.h"
#include "parser/OperatorTable.h"

namespace {

// The unary branches, in the order they are tried.
void ApplyUnary(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand, bool discard, bool final) {
    const int op = work.Operators[index].Operator;
    // A cast that changes no bits, moves to a base part or is a checked down-cast ends here.
    // ApplyCast returns false before touching the operand, so the branches below still find it
    // unread.
    if (op == OpCast && ApplyCast(engine, work, index, operand)) return;
    switch (op) {
    case OpPreIncrement:
    case OpPostIncrement:
    case OpPreDecrement:
    case OpPostDecrement:
        ApplyIncrementDecrement(engine, work, index, operand, discard, final);
        return;
    case OpAddressOf:
        ApplyAddressOf(engine, work, index, operand);
        return;
    default:
        break;
    }
    // A pointer operand never reaches the operator members. That includes a cast ApplyCast
    // declined, such as a pointer to a type that is neither a pointer nor int.
    if (OperandClass(work.Operands[operand])->Pointee != nullptr) {
        if (op == OpDereference)
            ApplyDereference(engine, work, index, operand);
        else
            RejectPointerOperator(engine, work, index, operand);
        return;
    }
    if (op == OpCast)
        ApplyCastOperator(engine, work, index, operand);
    else
        ApplyUnaryOperatorMember(engine, work, index, operand);
}

}  // namespace

// Only the increment and decrement branch uses `discard` and `final`.
void ApplyOperator(KScriptEngine *engine, KBuildParsingWork *work, bool discard, int index, bool final) {
    const int op = work->Operators[index].Operator;
    // The top record is the right or only operand: with three records it is slot 2, and an empty
    // model gives -1.
    const int right = work->Operands.Count() - 1;
    if (right < 0) throw EKListError(UString(u"No list items"));
    const bool binary = engine->ExpressionEngine->Operation(op).Kind == KExpOperation::KindInfix;
    if (!binary) {
        // Must precede ApplyUnary: CastToObject counts on method names and procedure calls having
        // been refused.
        CheckOperatorOperand(engine, *work, index, right);
        ApplyUnary(engine, *work, index, right, discard, final);
        return;
    }
    // Not simply right - 1, because a property or indexer keeps its object's record beneath its
    // own.
    const int left = LeftOperandSlot(*work, right);
    // Branches off before the operand check, since a method name on the right is valid here and
    // binds to an event.
    if (op == OpAssign) {
        ApplyAssignment(engine, *work, index, left, right);
        return;
    }
    CheckOperatorOperand(engine, *work, index, right);
    ApplyBinaryOperatorMember(engine, *work, index, left, right);
}
