// The explicit cast "(T)x". Most casts change no bit: to the operand's own class, a reference to
// the root object class, enums to int and back, pointers to pointers and to int and back; an
// up-cast moves the reference to the base class's part; a down-cast is checked by the machine
// against T's RTTI row; everything else is a call of the cast routine from the operand's class to T.
#include "codegen/operators/CastOperator.h"

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/Conversions.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/operators/OperatorMembers.h"
#include "codegen/operators/OperatorSupport.h"
#include "core/Kexceptions.h"
#include "model/ClassQueries.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;
constexpr int ByValue = KScriptLocalVars::ModifierNone;

bool IsReference(const KScriptClass *type) { return !IsValueClass(type); }
bool IsPointer(const KScriptClass *type) { return type->Pointee != nullptr; }
bool IsEnum(const KScriptClass *type) { return type->ObjectKind == KindEnum; }

// The operand's value pushed and typed as `target`, its code unchanged otherwise. Reading a
// property or an indexer moves the value's record down to its object's slot: `slot` follows it.
void BecomeValueOf(KScriptEngine *engine, KBuildParsingWork &work, int &slot, KScriptClass *target) {
    MaterializeOperand(engine, work, slot, ByValue);
    KOperand &operand = work.Operands[slot];
    operand.Kind = KOperand::OperandValue;
    operand.StaticType = target;
    operand.IsValue = IsValueClass(target) ? 1 : 0;
}

// A reference as the root object class: a value, so that nothing of another class can be stored
// through it into the variable or field it came from. A constant or a value only changes its type.
void CastToObject(KScriptEngine *engine, KBuildParsingWork &work, int slot, KScriptClass *object) {
    switch (work.Operands[slot].Kind) {
    case KOperand::OperandConstant:
    case KOperand::OperandValue:
        work.Operands[slot].StaticType = object;
        return;
    case KOperand::OperandVariable:
    case KOperand::OperandField:
    case KOperand::OperandDataPointer:
    case KOperand::OperandProperty:
    case KOperand::OperandIndexer:
        return BecomeValueOf(engine, work, slot, object);
    default:
        throw EKUnexpectedExecutionPoint();  // method names and procedure calls were refused before
    }
}

// The reference pushed, then checked by the machine against `target`'s RTTI row and moved to
// target's part of the object; a failed check raises the invalid-cast exception along the route.
void CastDown(KScriptEngine *engine, KBuildParsingWork &work, int slot, KScriptClass *target) {
    MaterializeOperand(engine, work, slot, ByValue);
    KBytecode &code = *work.Code;
    AppendInstruction(code, work.Routes.get(), WithOperand(KVMOp::SPOff_SetDP, KVMOp_SPOff_SetDP::Off, -4));
    const int32_t row = engine->Codegen->LinkTargets.Rttis.IndexOf(&target->Rttis[0]);
    const int32_t at = AppendInstruction(
        code, work.Routes.get(), WithOperand(KVMOp::E_DPDrfObj_Cast, KVMOp_E_DPDrfObj_Cast::AssemblyOff, row),
        KWindRecord::Routed());
    code.AddPostLink(KBytecode::PostLinkClass, at);
    KOperand &operand = work.Operands[slot];
    operand.CodePosition = code.End();
    operand.Kind = KOperand::OperandValue;
    operand.StaticType = target;
    operand.IsValue = IsValueClass(target) ? 1 : 0;
}

// Enum to int and int to enum: an enum value is an int, so the value is only pushed and retyped;
// the result's range starts at the cast.
void Reinterpret(KScriptEngine *engine, KBuildParsingWork &work, int slot, const KScriptLexeme &cast,
                 KScriptClass *target) {
    BecomeValueOf(engine, work, slot, target);
    work.Operands[slot].SourceRange.Begin = cast.Begin;
}

bool IsPointerReinterpretation(KScriptEngine *engine, const KScriptClass *source, const KScriptClass *target) {
    if (IsPointer(source)) return IsPointer(target) || target == engine->ClassInt;
    return source == engine->ClassInt && IsPointer(target);
}

}  // namespace

bool ApplyCast(KScriptEngine *engine, KBuildParsingWork &work, int index, int slot) {
    const KBuildParsingWork::KOpStackItem &op = work.Operators[index];
    KScriptClass *target = op.CastTarget;
    KOperand &operand = work.Operands[slot];
    KScriptClass *source = OperandClass(operand);
    if (source == target) return true;
    if (IsReference(source)) {
        if (target == engine->ClassObject) {
            CastToObject(engine, work, slot, target);
        } else if (source->InheritsFrom(target)) {
            CastToBase(engine, work, slot, target);
        } else if (IsReference(target) && target->InheritsFrom(source)) {
            // A value class derives from the root object class too, but no object is a value: only
            // a reference class is reached by a down-cast.
            CastDown(engine, work, slot, target);
        } else {
            return false;
        }
        return true;
    }
    if ((IsEnum(source) && target == engine->ClassInt) || (source == engine->ClassInt && IsEnum(target))) {
        Reinterpret(engine, work, slot, *op.Item, target);
        return true;
    }
    if (IsPointerReinterpretation(engine, source, target)) {
        // A property or indexer is read first, so that the value read is what changes its type.
        if (operand.Kind == KOperand::OperandProperty || operand.Kind == KOperand::OperandIndexer)
            BecomeValueOf(engine, work, slot, target);
        else
            operand.StaticType = target;
        return true;
    }
    return false;
}

void ApplyCastOperator(KScriptEngine *engine, KBuildParsingWork &work, int index, int slot) {
    const KBuildParsingWork::KOpStackItem op = work.Operators[index];
    MaterializeOperand(engine, work, slot, ByValue);
    KScriptClass *source = work.Operands[slot].StaticType;
    KScriptObjRoutine *cast = FindCastOperator(source, op.CastTarget);
    if (cast == nullptr) ReportCastImpossible(engine, source, op);
    ApplyUnaryMemberCall(engine, work, slot, cast, ResolvedClass(cast->At(0).Type));
}
