// "(" that no name took: the constructor arguments of a field or local declared in constructor
// form (`Point p(1, 2);`), or the invocation of an event, which the machine runs handler by handler.
//
// An event invocation keeps, beneath the arguments, the event reference, the index of the next
// handler, the handler's result slot and its object slot. E_PrepareCallEvent enters the handlers one
// after another through the Return that follows it; after the last one (or a pending exception) it
// takes its route, which lands on the release of the arguments, and the last handler's result moves
// into the slot beneath the event reference.
#include "codegen/expressions/CallItems.h"

#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/calls/CallWithTemporary.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "codegen/expressions/StructFieldCode.h"
#include "core/Kexceptions.h"
#include "model/ClassQueries.h"
#include "model/MemberLookup.h"
#include "model/ScriptEvent.h"
#include "semantics/NameResolution.h"
#include "vm/ImageFormat.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;
using Lookup = KScriptLookup;

// The handler-list fields an event class must begin with, as the machine reads them.
const char16_t StorageName[] = u"Storage";
const char16_t QuantityName[] = u"_Quantity";
const char16_t EventHandlerName[] = u"EventHandler";

// Names are compared unit by unit, exactly.
bool NameIs(const UString &name, const char16_t *text) noexcept {
    return TextEqualsRange(text, name.c_str(), name.c_str() + name.Length());
}
bool NameIs(const UString *name, const char16_t *text) noexcept { return name != nullptr && NameIs(*name, text); }

class KCallItem {
public:
    KCallItem(KExpressionCompile &compile, const Item *opening) : compile(compile), opening(opening) {}

    const Item *Compile() {
        if (compile.InitialiserStart && opening == compile.Expression->First()) return ConstructorForm();
        return EventInvocation();
    }

private:
    KBytecode &Code() const noexcept { return compile.Code(); }
    KRtStackWind &Routes() const noexcept { return compile.Routes(); }
    KBuildParsingWork::KEmulator &Operands() const noexcept { return compile.Operands(); }
    int32_t Append(const KInstruction &instruction, KWindRecord record = {}) {
        return AppendInstruction(Code(), &Routes(), instruction, record);
    }

    // ---- Constructor form ----

    const Item *ConstructorForm() {
        const Exp::KTarget &target = compile.Expression->Target;
        switch (target.Kind) {
        case Exp::KTarget::Field:
            return FieldInPlace(InitialisedField());
        case Exp::KTarget::LocalVariable:
            if (target.Holder == nullptr) throw EKUnexpectedExecutionPoint();
            return LocalVariable(target.Holder->At(target.Index));
        default:  // a static field cannot be declared in constructor form
            throw EKUnexpectedExecutionPoint();
        }
    }

    // The field whose initialiser this is. The target index counts only the fields the class
    // declares itself, while its field list begins with the inherited ones.
    KScriptClass::KField &InitialisedField() const {
        for (KScriptClass::KField &field : compile.Class->Fields)
            if (field.Declaration->Initializer != nullptr &&
                field.Declaration->Initializer->Get() == compile.Expression)
                return field;
        throw EKUnexpectedExecutionPoint();
    }

    // The object is built inside its owner, addressed through the constructor's this (frame offset 0
    // until the constructor places the initialiser). A class-typed field holds an object embedded in
    // its owner: a count word that stays unused, then the object. The object's count is the whole
    // object's, so every part of it gets, before its constructor runs, its distance to the whole
    // object's count word as its header word (which the header initialisation then leaves); its
    // constructor's this is pushed without a count.
    const Item *FieldInPlace(const KScriptClass::KField &field) {
        KScriptClass *type = ResolvedClass(field.Declaration->Type);
        if (IsValueClass(field.DeclaringClass()) && !IsValueClass(type))
            compile.Report(
                FillText(StructIncludesUnionClass, field.DeclaringClass()->GetText(), *field.Declaration->Name),
                field.Declaration->Position);
        Append(KInstruction(KVMOp::BPOffDrfOff_SetDP)
                   .Set(KVMOp_BPOffDrfOff_SetDP::BPOff, 0)
                   .Set(KVMOp_BPOffDrfOff_SetDP::Off2, field.Offset));
        const bool embeddedObject = !IsValueClass(type);
        if (embeddedObject) {
            WritePartHeaderWords(*type, field.Offset);
            Append(WithOperand(KVMOp::DPOff_SetDP, KVMOp_DPOff_SetDP::Off, kBlockToObject));
        }
        Append(KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
        PushLocation(type, (field.Flags & KScriptClass::FieldByValue) != 0).Unconstructed = embeddedObject ? 1 : 0;
        const Item *after = Construct(type);
        Routes().InsertMark(Code().End());
        Append(KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-4));
        return after;
    }

    // With DP at the field (the owner part + `fieldOffset`): the header word of the embedded object's
    // part at `part` is the owner part's header word + fieldOffset + the count word + part, one per
    // row of its class. The owner part's header word is read at run time, since the owner may itself
    // lie inside a bigger object.
    void WritePartHeaderWords(const KScriptClass &type, int32_t fieldOffset) {
        const int32_t toObject = int32_t(kBlockToObject);
        Append(WithOperand(KVMOp::DPOff_Push, KVMOp_DPOff_Push::Off, -fieldOffset), KWindRecord::StackChange(4));
        Append(KInstruction(KVMOp::SPOffDrf_Copy_SPOff)
                   .Set(KVMOp_SPOffDrf_Copy_SPOff::OffSrc, -4)
                   .Set(KVMOp_SPOffDrf_Copy_SPOff::OffDst, -4));
        int32_t added = fieldOffset + toObject;
        Append(WithOperand(KVMOp::SL_Inc, KVMOp_SL_Inc::Inc, added));
        for (const KScriptClass::KRtti &record : type.Rttis) {
            const int32_t wanted = fieldOffset + toObject + PartOffset(record);
            if (wanted != added) Append(WithOperand(KVMOp::SL_Inc, KVMOp_SL_Inc::Inc, wanted - added));
            added = wanted;
            Append(WithOperand(KVMOp::DPOff_Push, KVMOp_DPOff_Push::Off, toObject + PartOffset(record)),
                   KWindRecord::StackChange(4));
            Append(KInstruction(KVMOp::SPOff_Copy_SPOffDrf)
                       .Set(KVMOp_SPOff_Copy_SPOffDrf::OffSrc, -8)
                       .Set(KVMOp_SPOff_Copy_SPOffDrf::OffDst, -4));
            Append(KInstruction(KVMOp::SL_Remove), KWindRecord::StackChange(-4));
        }
        Append(KInstruction(KVMOp::SL_Remove), KWindRecord::StackChange(-4));
    }

    // A struct is built in its slot; an object of a reference class is allocated, constructed and
    // stored, as `v = T(args)` would be (the slot holds no object to construct in).
    const Item *LocalVariable(const KScriptLocalVars::KLocalVar &variable) {
        KScriptClass *type = ResolvedClass(variable.Type);
        if (!IsValueClass(type)) return LocalObject(variable, type);
        Append(WithOperand(KVMOp::BPOff_SetDP, KVMOp_BPOff_SetDP::BPOff, variable.FrameOffset));
        PushLocation(type, true);
        return Construct(type);
    }

    // The variable whose address is in DP, as the object of its constructor.
    Operand &PushLocation(KScriptClass *type, bool isValue) {
        Operand &operand = compile.Push(Operand::OperandVariable, *opening);
        operand.StartPosition = -1;
        operand.CodePosition = Code().End();
        operand.StaticType = type;
        operand.IsValue = isValue ? 1 : 0;
        operand.LastDataPointerOp = -1;
        return operand;
    }

    const Item *Construct(KScriptClass *type) {
        const KScriptLexeme name = MemberNameKey(type->Name);
        Lookup cursor;
        FindMember(cursor, type, name);
        return BuildCallWithTemporary(compile, opening, nullptr, name, KWantedMember::Constructor, cursor);
    }

    // [variable's address] [new object] constructor call, then the object moves into the variable
    // (releasing what it held); on an exception of the constructor the new object is released.
    const Item *LocalObject(const KScriptLocalVars::KLocalVar &variable, KScriptClass *type) {
        Append(WithOperand(KVMOp::BPOff_SetDP, KVMOp_BPOff_SetDP::BPOff, variable.FrameOffset));
        Append(KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
        Append(WithOperand(KVMOp::AllocateObject_PushRef, KVMOp_AllocateObject_PushRef::Size, type->ValueSize),
               KWindRecord::StackChange(4));
        const KScriptLexeme name = MemberNameKey(type->Name);
        Lookup cursor;
        FindMember(cursor, type, name);
        const Item *after =
            ResolveCall(compile, opening, &name, KWantedMember::Constructor, ResolveModeOperand, cursor, false);
        EmitMemberCall(compile.Engine, compile.Work, cursor, true);
        Append(KInstruction(KVMOp::SL_Assign2Ref_SLPDrf__SL_Nulling_1));
        Append(KInstruction(KVMOp::DestructorTail_2));
        Routes().InsertMark(Code().End());
        Append(KInstruction(KVMOp::E_SL_SafeRefRemove_1), KWindRecord::Routed(-4));
        Append(KInstruction(KVMOp::E_DestructorTail_2), KWindRecord::Routed());
        Routes().InsertMark(Code().End());
        Append(KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-4));
        compile.Push(Operand::OperandProcedureCall, *opening);
        return after;
    }

    // ---- Event invocation ----

    const Item *EventInvocation() {
        int slot = Operands().Count() - 1;
        const Operand &top = Operands().Last();  // "No list items" without an operand
        if (top.Kind == Operand::OperandMethodName) compile.Report(UString(MethodNameMisused), *opening);
        if (top.Kind == Operand::OperandProcedureCall) compile.Report(UString(ProcedureHasNoValue), *opening);
        KScriptClass *type = OperandClass(top);
        if (type == nullptr) throw EKUnexpectedExecutionPoint();
        if (type->ObjectKind != KindEvent)
            compile.Report(FillText(VariableUsedAsEvent, type->GetText()), *opening);
        KScriptEngine *engine = compile.Engine;
        KBuildParsingWork &work = *compile.Work;
        MaterializeOperand(engine, work, slot, -1);
        auto *event = static_cast<KScriptEvent *>(type);
        CheckHandlerList(*event, Operands()[slot].SourceRange);

        Lookup cursor;
        cursor.Kind = KindEvent;
        cursor.Class = event;
        cursor.Found = event;
        const Item *closing =
            ResolveCall(compile, opening, nullptr, KWantedMember::EventInvocation, ResolveModeNone, cursor, true);
        KScriptClass *resultType = ResultType(*event);
        const int32_t resultSize = resultType != nullptr ? StackSizeOf(resultType) : 0;
        const int32_t argumentsSize = CallArgumentsSize(event->Parameters);

        Append(WithOperand(KVMOp::PushInt, KVMOp_PushInt::Value, 0), KWindRecord::StackChange(4));  // handler index
        if (resultType != nullptr) {
            Append(WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, resultSize),
                   KWindRecord::StackChange(resultSize));
            // The final result's slot, beneath the event reference.
            KInsertCursor::AtStart(Operands()[slot])
                .Insert(work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, resultSize),
                        KWindRecord::StackChange(resultSize));
        }
        Append(WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, 4), KWindRecord::StackChange(4));  // handler object
        ConvertCallArguments(engine, &work, cursor);
        const int32_t eventDepth = 4 + 4 + resultSize + 4 + argumentsSize;
        Append(KInstruction(KVMOp::E_PrepareCallEvent)
                   .Set(KVMOp_E_PrepareCallEvent::EventThisOffset, -eventDepth)
                   .Set(KVMOp_E_PrepareCallEvent::ResultSize, resultSize),
               KWindRecord::Routed());
        if (resultType != nullptr && (!IsValueClass(resultType) || HasOwnManagedFields(engine, resultType)))
            ReleasePreviousResult(slot, resultType, resultSize, argumentsSize);
        Append(KInstruction(KVMOp::Return));
        ReleaseArgumentWorks(engine, &work, &work, false);
        Routes().InsertMark(Code().End());
        if (resultType != nullptr)
            Append(KInstruction(KVMOp::SPOff_MemMove_SPOff)
                       .Set(KVMOp_SPOff_MemMove_SPOff::OffSrc, -4 - resultSize)
                       .Set(KVMOp_SPOff_MemMove_SPOff::OffDst, -12 - 2 * resultSize)
                       .Set(KVMOp_SPOff_MemMove_SPOff::Length, resultSize));
        Append(WithOperand(KVMOp::Remove, KVMOp_Remove::Length, 8 + resultSize),
               KWindRecord::StackChange(-(8 + resultSize)));
        Operand &invoked = Operands()[slot];
        invoked.CodePosition = Code().End();
        ReleaseOperand(engine, work, invoked.CodePosition, slot, true);
        BecomeResult(Operands()[slot], resultType, *closing);
        return compile.Next(closing);
    }

    // The first two fields of the event's list class, where the machine reads the handler items
    // and their number.
    void CheckHandlerList(const KScriptClass &event, const KScriptLexeme &at) const {
        const auto &fields = event.Fields;
        const KScriptClass::KField *storage = fields.Count() > 0 ? &fields[0] : nullptr;
        const KScriptClass *pointee = storage != nullptr ? ResolvedClass(storage->Declaration->Type)->Pointee : nullptr;
        if (storage == nullptr || !NameIs(storage->Declaration->Name, StorageName) || pointee == nullptr ||
            !NameIs(pointee->Name, EventHandlerName) || storage->Offset != kEventHandlers)
            compile.Report(UString(EventListStorageMissing), at);
        const KScriptClass::KField *quantity = fields.Count() > 1 ? &fields[1] : nullptr;
        if (quantity == nullptr || !NameIs(quantity->Declaration->Name, QuantityName) ||
            ResolvedClass(quantity->Declaration->Type) != compile.Engine->ClassInt ||
            quantity->Offset != kEventHandlerCount)
            compile.Report(UString(EventListQuantityMissing), at);
    }

    static KScriptClass *ResultType(KScriptEvent &event) {
        if (event.Parameters.Count() == 0) return nullptr;
        const KScriptLocalVars::KLocalVar &first = event.Parameters.At(0);
        return first.Modifier == KScriptLocalVars::ModifierResult ? ResolvedClass(first.Type) : nullptr;
    }

    // Runs before each handler is entered: what the previous handler left in the result slot moves
    // into a slot above the handler's frame and is released there, leaving zeros behind.
    void ReleasePreviousResult(int eventSlot, KScriptClass *resultType, int32_t resultSize, int32_t argumentsSize) {
        Append(WithOperand(KVMOp::Push, KVMOp_Push::Length, resultSize), KWindRecord::StackChange(resultSize));
        Append(KInstruction(KVMOp::SPOff_MemMove_SPOff)
                   .Set(KVMOp_SPOff_MemMove_SPOff::OffSrc, -20 - 2 * resultSize - argumentsSize)
                   .Set(KVMOp_SPOff_MemMove_SPOff::OffDst, -resultSize)
                   .Set(KVMOp_SPOff_MemMove_SPOff::Length, resultSize));
        Operand &previous = compile.Push(Operand::OperandValue, *opening);
        previous.StaticType = resultType;
        previous.IsValue = IsValueClass(resultType) ? 1 : 0;
        Operand &event = Operands()[eventSlot];
        event.CodePosition = Code().End();
        ReleaseOperand(compile.Engine, *compile.Work, event.CodePosition, Operands().Count() - 1, false);
        Operands().Decrease();
    }

    void BecomeResult(Operand &operand, KScriptClass *resultType, const Item &closing) const {
        operand.SourceRange.End = closing.End;
        if (resultType == nullptr) {
            operand.Kind = Operand::OperandProcedureCall;
            return;
        }
        operand.Kind = Operand::OperandValue;
        operand.StaticType = resultType;
        operand.IsValue = IsValueClass(resultType) ? 1 : 0;
    }

    KExpressionCompile &compile;
    const Item *const opening;
};

}  // namespace

const Item *CompileCallItem(KExpressionCompile &compile, const Item *item) { return KCallItem(compile, item).Compile(); }
