// "=" with a method name on the right: the method becomes the only handler of the event on the
// left. The binding is a call of the framework's static List<T>.Assign(ref List<T> target, T handler)
// found through the event class: the event variable's address goes first, then the handler, the
// 8-byte pair {the handler's object, counted; the code address of its method}; after the call the
// pair is removed again (the object's count given back) and the event variable stays as the
// assignment's result.
#include "codegen/operators/EventBinding.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"
#include "core/Kexceptions.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "model/ScriptEvent.h"
#include "semantics/AccessTexts.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;
using Lookup = KScriptLookup;
using Vars = KScriptLocalVars;

const char16_t AssignName[] = u"Assign";
const char16_t EventHandlerName[] = u"EventHandler";

bool IsMethodKind(int kind) noexcept {
    return kind == KindMethod || kind == KindStaticMethod || kind == KindVirtualMethod;
}

bool HasResult(const Vars &parameters) { return parameters.Count() > 0 && parameters.At(0).Modifier == Vars::ModifierResult; }

// Whether a method can handle the event: the same real parameters (types and modifiers), and no
// result or the event's result type (a method without result serves an event with one).
bool FitsEvent(const Vars &event, const Vars &method) {
    const int eventFirst = ImplicitParameterCount(event);
    const int methodFirst = ImplicitParameterCount(method);
    const int count = event.Count() - eventFirst;
    if (method.Count() - methodFirst != count) return false;
    if (HasResult(method) && (!HasResult(event) || event.At(0).Type != method.At(0).Type)) return false;
    for (int i = 0; i < count; ++i) {
        const Vars::KLocalVar &expected = event.At(eventFirst + i);
        const Vars::KLocalVar &declared = method.At(methodFirst + i);
        if (expected.Type != declared.Type || expected.Modifier != declared.Modifier) return false;
    }
    return true;
}

// List<T>.Assign(ref List<T> target, T handler) with T named "EventHandler": static, without result,
// with a body of code.
bool IsAssignMember(const Lookup &cursor, const KScriptClass *base) {
    if (cursor.Kind != KindStaticMethod) return false;
    const KScriptObjRoutine &routine = *SelectedRoutineEntry(cursor).Routine;
    if (routine.NativeMarker != KScriptObjRoutine::NativeBody || HasResult(routine)) return false;
    const int first = ImplicitParameterCount(routine);
    if (routine.Count() - first != 2) return false;
    const Vars::KLocalVar &target = routine.At(first);
    const auto *handler = dynamic_cast<const KScriptClass *>(routine.At(first + 1).Type);
    return target.Modifier == Vars::ModifierRef && target.Type == base && handler != nullptr &&
           TextEqualsRange(EventHandlerName, handler->Name.c_str(), handler->Name.c_str() + handler->Name.Length());
}

class KEventBinding {
public:
    KEventBinding(KScriptEngine *engine, KBuildParsingWork &work, int left, int right)
        : engine(engine), work(work), left(left), right(right) {}

    void Compile() {
        if (Left().Kind != Operand::OperandVariable && Left().Kind != Operand::OperandField)
            throw EKUnexpectedExecutionPoint();
        KScriptClass *type = Left().StaticType;
        if (type == nullptr || type->ObjectKind != KindEvent)
            Report(UString(EventNeededForMethod), Left());
        auto &event = static_cast<KScriptEvent &>(*type);
        cursor = Right().MethodLookup;
        if (cursor.Class == nullptr || !IsMethodKind(cursor.Kind)) throw EKUnexpectedExecutionPoint();
        if ((cursor.Class->Flags & KScriptClass::FlagValueType) != 0) Report(UString(StructMethodToEvent), Right());
        if (!ChooseHandler(event.Parameters)) Report(FillText(NoMethodForEvent, type->GetText()), Left());
        RefuseMethodWithoutCode();
        throughObject = Right().ThroughObject != 0;
        thisOffset = cursor.Kind == KindMethod ? Entry().PartOffset : 0;
        if (throughObject)
            PushObjectOperand();
        else
            PushOwnObject();
        PushCodeAddress();
        PassEventByReference();
        CallAssign(event);
        RemoveHandlerPair();
        work.Operands.Decrease();
        Left().CodePosition = work.Code->End();
    }

private:
    Operand &Left() const { return work.Operands[left]; }
    Operand &Right() const { return work.Operands[right]; }
    int ObjectSlot() const { return right - 1; }
    KScriptClass::KRoutineEnvelop &Entry() const { return SelectedRoutineEntry(cursor); }
    KScriptObjRoutine &Routine() const { return *Entry().Routine; }
    int32_t Append(const KInstruction &instruction, KWindRecord record = {}) {
        return AppendInstruction(*work.Code, work.Routes.get(), instruction, record);
    }
    [[noreturn]] void Report(const UString &text, const Operand &at) const {
        engine->Diagnostics->ReportErrorAt(text, at.SourceRange);
    }

    // The overloads of the name declared in the class of the first one, in lookup order; the first
    // that fits the event is taken.
    bool ChooseHandler(const Vars &event) {
        const KScriptClass *declaring = Entry().DeclaringClass();
        for (;;) {
            if (FitsEvent(event, Routine())) return true;
            const UString &name = Routine().Name;
            if (!FindNextMember(cursor, MemberNameKey(name)) || !IsMethodKind(cursor.Kind) ||
                Entry().DeclaringClass() != declaring) {
                cursor.Kind = KindNone;
                return false;
            }
        }
    }

    // An intrinsic or a library method has no code address to hand to the event: refused at the
    // method's own name (the last one of a qualified name).
    void RefuseMethodWithoutCode() const {
        if (Routine().NativeMarker == KScriptObjRoutine::NativeBody) return;
        const KScriptParsedType::KSeqItem *name = Right().MethodLookup.LastNameItem;
        const UString text = FillText(MethodWithoutCodeToEvent, RoutineSignatureText(Routine(), true));
        if (name == nullptr) Report(text, Right());
        engine->Diagnostics->ReportErrorAt(text, *name);
    }

    // M named alone: the handler's object is this (none for a static M).
    void PushOwnObject() {
        if (cursor.Kind == KindStaticMethod) {
            Append(WithOperand(KVMOp::PushInt, KVMOp_PushInt::Value, 0), KWindRecord::StackChange(4));
            return;
        }
        const Vars::KLocalVar *self = Right().ThisParameter;
        if (self == nullptr)
            Report(ObjectNeededText(RoutineAccessSubject(cursor.Kind, false), RoutineSignatureText(Routine(), true)),
                   Right());
        if (thisOffset != 0)
            Append(KInstruction(KVMOp::BPOffDrfOff_SetDP)
                       .Set(KVMOp_BPOffDrfOff_SetDP::BPOff, self->FrameOffset)
                       .Set(KVMOp_BPOffDrfOff_SetDP::Off2, thisOffset));
        else
            Append(WithOperand(KVMOp::BPOffDrf_SetDP, KVMOp_BPOffDrf_SetDP::BPOffDrf, self->FrameOffset));
        Append(KInstruction(KVMOp::DP_PushRef), KWindRecord::StackChange(4));
    }

    // obj.M: a variable is pushed as a call's object would be; a value is on the stack already and
    // is tested for null (a null object would make an instance handler look static), then moved to
    // the part of M's class.
    void PushObjectOperand() {
        if (cursor.Kind == KindStaticMethod)
            Report(StaticThroughValueText(KAccessSubject::StaticMethod, RoutineSignatureText(Routine(), false)),
                   Right());
        int slot = ObjectSlot();
        Operand &object = work.Operands[slot];
        if (object.Kind == Operand::OperandVariable) {
            EmitOperandPush(engine, work, object, thisOffset);
            return;
        }
        const bool isThis = object.Kind == Operand::OperandDataPointer;
        MaterializeOperand(engine, work, slot, Vars::ModifierNone);
        if (!isThis) Append(KInstruction(KVMOp::E_SLDrfNN_SetDP), KWindRecord::Routed());
        if (thisOffset != 0) Append(WithOperand(KVMOp::SL_Inc, KVMOp_SL_Inc::Inc, thisOffset));
    }

    void PushCodeAddress() {
        if (cursor.Kind == KindVirtualMethod) {
            const auto &slot = static_cast<const KScriptClass::KRtti::KVirtualRoutineEnvelop &>(Entry());
            Append(WithOperand(KVMOp::PushCallVirtualAdress, KVMOp_PushCallVirtualAdress::Index, slot.SlotIndex),
                   KWindRecord::StackChange(4));
            return;
        }
        const int32_t at = Append(WithOperand(KVMOp::PushCallAddress, KVMOp_PushCallAddress::AssemblyDelta,
                                              engine->Codegen->LinkTargets.Routines.IndexOf(&Routine())),
                                  KWindRecord::StackChange(4));
        work.Code->AddPostLink(KBytecode::PostLinkRoutine, at);
    }

    // The event variable's address, in its own code beneath the handler pair.
    void PassEventByReference() {
        if (Left().Kind == Operand::OperandVariable)
            MaterializeLocalOperand(engine, work, Left(), true);
        else
            MaterializeFieldOperand(engine, work, Left(), true);
    }

    void CallAssign(KScriptEvent &event) {
        const KScriptClass *base = event.Rttis.Count() > 0 ? dynamic_cast<KScriptClass *>(event.Rttis[0].Parent) : nullptr;
        const UString name(AssignName);
        const KScriptLexeme key = MemberNameKey(name);
        Lookup assign;
        for (bool found = FindMember(assign, &event, key); found; found = FindNextMember(assign, key))
            if (base != nullptr && IsAssignMember(assign, base)) {
                int32_t end = work.Code->End();
                InsertRoutineCall(engine, work, KInsertCursor(end), SelectedRoutineEntry(assign).Routine);
                return;
            }
        Report(UString(EventAssignMethodMissing), Left());
    }

    void RemoveHandlerPair() {
        if (throughObject) {
            Append(KInstruction(KVMOp::SL_Remove), KWindRecord::StackChange(-4));
            int32_t end = work.Code->End();
            work.Routes->InsertMark(end);
            const Operand &object = work.Operands[ObjectSlot()];
            if (object.Kind == Operand::OperandVariable)
                InsertOperandRelease(engine, work, end, object, thisOffset);
            else
                ReleaseOperand(engine, work, end, ObjectSlot(), true);
            work.Operands.Decrease();  // the method name; the object goes with the common step
            return;
        }
        if (cursor.Kind == KindStaticMethod) {
            Append(WithOperand(KVMOp::E_Remove, KVMOp_E_Remove::Length, 8), KWindRecord::Routed(-8));
            return;
        }
        Append(KInstruction(KVMOp::SL_Remove), KWindRecord::StackChange(-4));
        Append(KInstruction(KVMOp::E_SL_SafeRefRemove_1), KWindRecord::Routed(-4));
        Append(KInstruction(KVMOp::E_DestructorTail_2), KWindRecord::Routed());
    }

    KScriptEngine *engine;
    KBuildParsingWork &work;
    const int left;
    const int right;
    Lookup cursor;
    bool throughObject = false;
    int32_t thisOffset = 0;
};

}  // namespace

void AssignMethodToEvent(KScriptEngine *engine, KBuildParsingWork &work, int index, int left, int right) {
    (void)index;
    KEventBinding(engine, work, left, right).Compile();
}
