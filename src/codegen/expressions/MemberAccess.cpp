// Member access "." : the member named after it is looked up in the static type of the operand on
// top and compiled at once. A field of a location stays a location (its offset folded into the
// instruction that addresses the location, or one dereference appended), a field of a stacked
// reference becomes a field addressed through it, a field of a stacked value is copied out and the
// value released; a property or a method name waits above its object, a method call is compiled
// with the operand as its object.
#include "codegen/expressions/MemberAccess.h"

#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallWithTemporary.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/expressions/AccessorReads.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandClasses.h"
#include "codegen/expressions/OperandRelease.h"
#include "core/Kexceptions.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "parser/OperatorTable.h"
#include "semantics/ClassCompletion.h"
#include "semantics/NameResolution.h"
#include "vm/ImageFormat.h"
#include "vm/VmMemory.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;
using Lookup = KScriptLookup;

bool IsMethodKind(int kind) { return kind == KindMethod || kind == KindStaticMethod || kind == KindVirtualMethod; }

// The instructions whose last operand is an offset that a field offset can be added to.
bool IsFoldable(int32_t op) {
    return op == VMOpByte(KVMOp::BPOffDrfOff_SetDP) || op == VMOpByte(KVMOp::BPOff_SetDP) ||
           op == VMOpByte(KVMOp::SPOff_SetDP) || op == VMOpByte(KVMOp::E_DPDrfNN_Off_SetDP) ||
           op == VMOpByte(KVMOp::DPOff_SetDP);
}

// One "." and the member named after it.
class KMemberAccess {
public:
    KMemberAccess(KExpressionCompile &compile, const Item *dot) : compile(compile), dot(dot) {}

    const Item *Compile() {
        name = compile.Next(dot);
        if (name == nullptr) compile.Report(UString(NameExpectedAfterDot), *dot);
        BringLeftToValueOrLocation();
        KClassesChain chain;
        after = ResolveName(compile.Engine, ResolveModeMember, compile.Expression->Items, name, Left().StaticType,
                            nullptr, compile.Class, chain, lookup);
        switch (Left().Kind) {
        case Operand::OperandVariable:
        case Operand::OperandDataPointer:  // the object of this: a location DP designates
            return Member(true);
        case Operand::OperandConstant:
        case Operand::OperandValue:
            return Member(false);
        default:
            throw EKUnexpectedExecutionPoint();
        }
    }

private:
    Operand &Left() const { return compile.Operands().Last(); }
    KBytecode &Code() const noexcept { return compile.Code(); }
    int32_t Append(const KInstruction &instruction, KWindRecord record = {}) {
        return AppendInstruction(Code(), &compile.Routes(), instruction, record);
    }
    const KScriptLexeme &NameLexeme() const { return Exp::As<Exp::KSeqItemName>(*name).Name; }
    const KScriptClass::KField &FoundField() const { return *static_cast<const KScriptClass::KField *>(lookup.Found); }
    static KScriptClass *TypeOf(const KScriptClass::KField &field) { return ResolvedClass(field.Declaration->Type); }

    void BringLeftToValueOrLocation() {
        int slot = compile.Operands().Count() - 1;
        switch (Left().Kind) {
        case Operand::OperandField:
            MaterializeFieldOperand(compile.Engine, *compile.Work, Left(), false);
            break;
        case Operand::OperandProperty:
            EmitPropertyRead(compile.Engine, *compile.Work, slot);
            break;
        case Operand::OperandIndexer:
            EmitIndexerRead(compile.Engine, *compile.Work, slot);
            break;
        case Operand::OperandMethodName:
            compile.Report(UString(DotAfterMethodName), *dot);
        case Operand::OperandProcedureCall:
            compile.Report(UString(DotAfterProcedureCall), *dot);
        default:
            break;
        }
    }

    // The left operand's address is in DP (a location), or the left operand is a value on the
    // stack: a field, a property or a method of it.
    const Item *Member(bool location) {
        if (location && Left().AddressPushed) compile.Report(UString(CompoundAssignmentUnsupported), *name);
        switch (lookup.Kind) {
        case KindField:
            if (location)
                FieldOfLocation(Left());
            else
                FieldOfValue(Left());
            return after;
        case KindProperty:
            PushProperty();
            return after;
        default:
            break;
        }
        if (!IsMethodKind(lookup.Kind))
            compile.Report(FillText(location ? TypeNameMisused : DataTypeNameMisused, LexemeText(NameLexeme())),
                           NameLexeme());
        const bool called = after != nullptr && after->Kind == Exp::ItemMethodArgsBegin;
        return called && !location ? MethodOfValue() : Method();
    }

    void FieldOfLocation(Operand &left) {
        const KScriptClass::KField &field = FoundField();
        const int32_t offset = FieldDataOffset(field);
        const bool wasValue = left.IsValue != 0;
        if (wasValue) {
            FoldOffset(left, offset);
        } else {
            Append(KInstruction(KVMOp::E_DPDrfNN_Off_SetDP).Set(KVMOp_E_DPDrfNN_Off_SetDP::Off, offset),
                   KWindRecord::Routed());
            left.LastDataPointerOp = VMOpByte(KVMOp::E_DPDrfNN_Off_SetDP);
        }
        left.Kind = Operand::OperandVariable;
        left.SourceRange = *name;
        left.CodePosition = Code().End();
        left.StaticType = TypeOf(field);
        if (!wasValue)
            left.ObjectOffset = offset;
        else if (left.ObjectOffset != 0)
            left.ObjectOffset += offset;
        left.IsValue = (field.Flags & KScriptClass::FieldByValue) != 0 ? 1 : 0;
    }

    // A field inside the location's own data: its offset goes into the instruction that addresses
    // the location when that instruction ends the code, else DP moves on by it.
    void FoldOffset(Operand &left, int32_t offset) {
        const int32_t op = left.LastDataPointerOp;
        if (IsFoldable(op)) {
            const int32_t at = Code().End() - int32_t(kVMOpSize[op]);
            if (at >= left.StartPosition && Code().Block()[at] == op) {
                uint8_t *operand = Code().Block() + Code().End() - 4;
                WriteI32(operand, ReadI32(operand) + offset);
                return;
            }
        }
        Append(KInstruction(KVMOp::DPOff_SetDP).Set(KVMOp_DPOff_SetDP::Off, offset));
        left.LastDataPointerOp = VMOpByte(KVMOp::DPOff_SetDP);
    }

    void PushProperty() {
        Operand &property = compile.Push(Operand::OperandProperty, *name);
        property.StartPosition = property.CodePosition = Code().End();
        property.Member.Property = static_cast<KScriptClass::KProperty *>(lookup.Found);
    }

    // A method of the left operand: called at once when "(" follows, else its name waits above it.
    const Item *Method() {
        if (after != nullptr && after->Kind == Exp::ItemMethodArgsBegin) return CallWithLeftAsObject();
        Operand &method = compile.Push(Operand::OperandMethodName, *name);
        method.ThroughObject = 1;
        method.StartPosition = Code().End();
        method.CodePosition = 0;
        method.MethodLookup = lookup;
        method.ThisParameter = nullptr;
        return after;
    }

    const Item *CallWithLeftAsObject() {
        return BuildCallWithTemporary(compile, after, name, NameLexeme(), KWantedMember::Method, lookup);
    }

    // Room for `size` bytes beneath the value, inserted where the value's code starts.
    void ReserveBeneath(Operand &value, int32_t size) {
        int32_t cursor = value.StartPosition;
        InsertInstruction(Code(), &compile.Routes(), cursor, KInstruction(KVMOp::PushNulls).Set(KVMOp_PushNulls::Length, size),
                          KWindRecord::StackChange(size));
        value.AccessPosition += cursor - value.StartPosition;
        value.CodePosition += cursor - value.StartPosition;
    }

    // Releases the value (routed), behind a mark: an exception raised while only the value is on
    // the stack lands on its release.
    void ReleaseLeft(int slot) {
        Operand &left = compile.Operands()[slot];
        left.CodePosition = Code().End();
        compile.Routes().InsertMark(left.CodePosition);
        ReleaseOperand(compile.Engine, *compile.Work, left.CodePosition, slot, true);
    }
    int TopSlot() const { return compile.Operands().Count() - 1; }

    void FieldOfValue(Operand &left) {
        const KScriptClass::KField &field = FoundField();
        const int32_t offset = FieldDataOffset(field);
        KScriptClass *type = TypeOf(field);
        if (left.IsValue) {
            // A struct value: the field is copied out into room beneath it, then the value goes.
            const int32_t valueSize = StackSizeOf(left.StaticType);
            const int32_t fieldSize = StackSizeOf(type);
            ReserveBeneath(left, fieldSize);
            Append(KInstruction(KVMOp::SPOff_MemMove_SPOff)
                       .Set(KVMOp_SPOff_MemMove_SPOff::OffSrc, offset - valueSize)
                       .Set(KVMOp_SPOff_MemMove_SPOff::OffDst, -valueSize - fieldSize)
                       .Set(KVMOp_SPOff_MemMove_SPOff::Length, fieldSize));
            ReleaseLeft(TopSlot());
            BecomeValue(left, *name, type, IsValueClass(type));
            return;
        }
        // A reference: DP goes to the field through it; the field is read before the reference goes.
        Append(KInstruction(KVMOp::E_SLDrfNN_Off_SetDP).Set(KVMOp_E_SLDrfNN_Off_SetDP::Off, offset), KWindRecord::Routed());
        left.AccessPosition = Code().End();
        ReleaseLeft(TopSlot());
        left.Kind = Operand::OperandField;
        left.SourceRange = *name;
        left.LastDataPointerOp = -1;
        left.AddressPushed = 0;
        left.StaticType = type;
        left.IsValue = (field.Flags & KScriptClass::FieldByValue) != 0 ? 1 : 0;
        left.ObjectOffset = offset;
    }

    void BecomeValue(Operand &operand, const KScriptLexeme &range, KScriptClass *type, bool isValue) {
        operand.Kind = Operand::OperandValue;
        operand.SourceRange = range;
        operand.CodePosition = Code().End();
        operand.StaticType = type;
        operand.IsValue = isValue ? 1 : 0;
    }

    // A method called on a value: the value's address is the object; a result is copied beneath
    // the value before the value goes.
    const Item *MethodOfValue() {
        const int32_t valueSize = StackSizeOf(Left().StaticType);
        Append(KInstruction(KVMOp::SPOff_SetDP).Set(KVMOp_SPOff_SetDP::Off, -valueSize));
        KScriptClass *valueType = Left().StaticType;
        Operand &object = compile.Push(Operand::OperandVariable, *name);
        object.StartPosition = object.CodePosition = Code().End();
        object.LastDataPointerOp = -1;
        object.StaticType = valueType;
        object.IsValue = IsValueClass(valueType) ? 1 : 0;
        const Item *next = CallWithLeftAsObject();

        KBuildParsingWork::KEmulator &operands = compile.Operands();
        const Operand result = operands.Last();
        const int leftSlot = operands.Count() - 2;
        Operand &left = operands[leftSlot];
        if (result.Kind != Operand::OperandValue) {
            ReleaseLeft(leftSlot);
            left = result;
        } else {
            const int32_t resultSize = StackSizeOf(result.StaticType);
            ReserveBeneath(left, resultSize);
            compile.Routes().InsertMark(Code().End());
            Append(KInstruction(KVMOp::SPOff_MemCopy_SPOff)
                       .Set(KVMOp_SPOff_MemCopy_SPOff::OffSrc, -resultSize)
                       .Set(KVMOp_SPOff_MemCopy_SPOff::OffDst, -valueSize - 2 * resultSize)
                       .Set(KVMOp_SPOff_MemCopy_SPOff::Length, resultSize));
            Append(KInstruction(KVMOp::Remove).Set(KVMOp_Remove::Length, resultSize), KWindRecord::StackChange(-resultSize));
            ReleaseLeft(leftSlot);
            BecomeValue(left, result.SourceRange, result.StaticType, result.IsValue != 0);
        }
        operands.Decrease();
        return next;
    }

    KExpressionCompile &compile;
    const Item *const dot;
    const Item *name = nullptr;
    const Item *after = nullptr;
    Lookup lookup;
};

}  // namespace

int32_t FieldDataOffset(const KScriptClass::KField &field) {
    return IsEmbeddedObject(field) ? field.Offset + int32_t(kBlockToObject) : field.Offset;
}

const Item *CompileMemberAccess(KExpressionCompile &compile, const Item *dot) { return KMemberAccess(compile, dot).Compile(); }
