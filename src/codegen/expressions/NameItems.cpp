// The name items: a name (perhaps qualified) where an operand is expected becomes an operand, with
// only the code that fixes where its entity lives. Variables set DP to themselves, a property waits
// for its use, an enum item pushes its value, a method is called when "(" follows, a class name
// followed by "(" constructs, and a type name elsewhere serves a cast, metatype or is.
#include "codegen/expressions/NameItems.h"

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/MemberAccess.h"
#include "codegen/expressions/OperandClasses.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptEnum.h"
#include "model/ScriptLookup.h"
#include "parser/OperatorTable.h"
#include "semantics/ClassCompletion.h"
#include "semantics/NameResolution.h"
#include "semantics/SemanticErrorTexts.h"
#include "semantics/UsedClasses.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;
using Lookup = KScriptLookup;

// The LastDataPointerOp of a static field: DP was set from the image, by no instruction that takes
// a field offset.
constexpr int32_t StaticFieldPointer = 11;

bool IsOperation(const Item *item, int op) {
    return item != nullptr && item->Kind == Exp::ItemOperation && Exp::As<Exp::KSeqItemOperation>(*item).Operation == op;
}

// One name item and what it resolved to.
class KNameStep {
public:
    KNameStep(KExpressionCompile &compile, const Item *first, const Lookup &lookup, const Item *next)
        : compile(compile), first(first), lookup(lookup), next(next) {}

    const Item *Compile() {
        CompleteNamedInstances();
        CheckInitialiserMembers();
        if (NextIsCall() && compile.InitialiserStart && lookup.Kind != KindClass)
            Report(UString(ParentInitialiserNameExpected));
        // Pointer stars follow only a type's name: `(a*)` with a naming a value is no expression.
        if (next != nullptr && next->Kind == Exp::ItemAsterisk && lookup.Kind != KindClass && lookup.Kind != KindEnum)
            Report(InternationalMessage(MessageErrorInExpression));
        switch (lookup.Kind) {
        case KindLocal:
            return Local(*static_cast<KScriptLocalVars::KLocalVar *>(lookup.Found));
        case KindField:
            return Field(*static_cast<KScriptClass::KField *>(lookup.Found));
        case KindStaticField:
            return StaticField(*static_cast<KScriptClass::KField *>(lookup.Found));
        case KindProperty:
            return Property(*static_cast<KScriptClass::KProperty *>(lookup.Found));
        case KindEnumItem:
            return EnumItem(*static_cast<KScriptEnum::KEnumPair *>(static_cast<KScriptNamed *>(lookup.Found)));
        case KindMethod:
        case KindStaticMethod:
        case KindVirtualMethod:
            return NextIsCall() ? MethodCall() : MethodName();
        case KindClass:
        case KindEnum:
            return NextIsCall() ? Construction() : TypeName();
        case KindEvent:
            return EventType();
        default:
            throw EKUnexpectedExecutionPoint();
        }
    }

private:
    bool NextIsCall() const noexcept { return next != nullptr && next->Kind == Exp::ItemMethodArgsBegin; }

    KBytecode &Code() const noexcept { return compile.Code(); }
    KScriptEngine *Engine() const noexcept { return compile.Engine; }
    int32_t Append(const KInstruction &instruction, KWindRecord record = {}) {
        return AppendInstruction(Code(), &compile.Routes(), instruction, record);
    }
    [[noreturn]] void Report(const UString &text) const { compile.Report(text, *first); }
    // The name's own range inside the last name item the resolver took.
    const KScriptLexeme &NameLexeme() const { return Exp::As<Exp::KSeqItemName>(*lookup.LastNameItem).Name; }
    KScriptLocalVars::KLocalVar &ThisParameter() const {
        if (compile.ThisParameter == nullptr) throw EKUnexpectedExecutionPoint();
        return *compile.ThisParameter;
    }

    // The instances the name made are completed before its entity is used: the class it denotes or
    // the class its member was found in first, then those made along its qualifiers and arguments.
    void CompleteNamedInstances() {
        KScriptClass *named = GetResolvedClass(lookup);
        ::CompleteNamedInstances(Engine(), named != nullptr ? named : lookup.Class);
    }

    // In an initialiser the object under construction is not ready: its members are refused, but for
    // a field passed with out, and the assignment form's own target.
    void CheckInitialiserMembers() {
        const Exp &expression = *compile.Expression;
        if (expression.InitialiserForm == Exp::InitialiserNone) return;
        bool member;
        switch (lookup.Kind) {
        case KindField:
            member = compile.ArgumentModifier != KScriptLocalVars::ModifierOut;
            break;
        case KindProperty:
            member = (static_cast<KScriptClass::KProperty *>(lookup.Found)->Flags & KScriptClass::PropertyStatic) == 0;
            break;
        case KindMethod:
        case KindVirtualMethod:
            member = true;
            break;
        default:
            member = false;
        }
        if (!member) return;
        if (expression.InitialiserForm == Exp::InitialiserAssignment && first == expression.First()) return;
        KScriptClass *owner = compile.Class;
        Report(FillText(IsValueClass(owner) ? StructParentInitialiserMember : ClassParentInitialiserMember,
                        owner->GetText(), KeywordText(keyword_rows::RowOut)));
    }

    Operand &PushLocation(int32_t kind, int32_t start, KVMOp op, KScriptClass *type, bool isValue) {
        return PushLocation(kind, start, int32_t(VMOpByte(op)), type, isValue);
    }
    Operand &PushLocation(int32_t kind, int32_t start, int32_t lastDataPointerOp, KScriptClass *type, bool isValue) {
        Operand &operand = compile.Push(kind, *first);
        operand.StartPosition = start;
        operand.CodePosition = Code().End();
        operand.LastDataPointerOp = lastDataPointerOp;
        operand.StaticType = type;
        operand.IsValue = isValue ? 1 : 0;
        return operand;
    }

    const Item *Local(const KScriptLocalVars::KLocalVar &variable) {
        if (variable.Ordinal >= compile.Expression->VisibleLocals)
            Report(FillText(LocalUsedBeforeDeclaration, *variable.Name));
        const bool byAddress = variable.Modifier == KScriptLocalVars::ModifierRef ||
                               variable.Modifier == KScriptLocalVars::ModifierOut;
        const KVMOp op = byAddress ? KVMOp::BPOffDrf_SetDP : KVMOp::BPOff_SetDP;
        const int32_t start = Append(KInstruction(op).Set(4, variable.FrameOffset));
        KScriptClass *type = ResolvedClass(variable.Type);
        PushLocation(Operand::OperandVariable, start, op, type, IsValueClass(type));
        return next;
    }

    const Item *Field(const KScriptClass::KField &field) {
        const bool assignmentForm = compile.Expression->InitialiserForm == Exp::InitialiserAssignment;
        if (compile.ThisParameter == nullptr && !assignmentForm)
            Report(FillText(InstanceMemberInStaticContext, FieldText(field)));
        const int32_t frameOffset = assignmentForm ? 0 : ThisParameter().FrameOffset;
        const int32_t start = Append(KInstruction(KVMOp::BPOffDrfOff_SetDP)
                                         .Set(KVMOp_BPOffDrfOff_SetDP::BPOff, frameOffset)
                                         .Set(KVMOp_BPOffDrfOff_SetDP::Off2, FieldDataOffset(field)));
        PushLocation(Operand::OperandVariable, start, KVMOp::BPOffDrfOff_SetDP, ResolvedClass(field.Declaration->Type),
                     (field.Flags & KScriptClass::FieldByValue) != 0);
        return next;
    }

    // Code 11 names no instruction: DP is set from the image, and no field offset can be folded in.
    const Item *StaticField(const KScriptClass::KField &field) {
        const int32_t start = Append(
            KInstruction(KVMOp::AssemblyOff_Assign_DP).Set(KVMOp_AssemblyOff_Assign_DP::AssemblyOff, field.Offset));
        Code().AddPostLink(KBytecode::PostLinkData, start);
        KScriptClass *type = ResolvedClass(field.Declaration->Type);
        PushLocation(Operand::OperandVariable, start, StaticFieldPointer, type, IsValueClass(type));
        return next;
    }

    const Item *Property(KScriptClass::KProperty &property) {
        if ((property.Flags & KScriptClass::PropertyStatic) == 0) {
            if (compile.ThisParameter == nullptr)
                Report(FillText(InstanceMemberInStaticContext, PropertyText(property)));
            PushThisObject();
        }
        Operand &operand = compile.Push(Operand::OperandProperty, *first);
        operand.StartPosition = operand.CodePosition = Code().End();
        operand.Member.Property = &property;
        return next;
    }

    // The object of this, designated by DP, as the object of an instance member.
    void PushThisObject() {
        KScriptLocalVars::KLocalVar &self = ThisParameter();
        const int32_t start =
            Append(KInstruction(KVMOp::BPOffDrf_SetDP).Set(KVMOp_BPOffDrf_SetDP::BPOffDrf, self.FrameOffset));
        PushLocation(Operand::OperandDataPointer, start, KVMOp::BPOffDrf_SetDP, ResolvedClass(self.Type), true);
    }

    const Item *EnumItem(const KScriptEnum::KEnumPair &item) {
        const int32_t start = Append(KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, item.Value),
                                     KWindRecord::StackChange(4));
        Operand &constant = compile.Push(Operand::OperandConstant, NameLexeme());
        constant.StartPosition = start;
        constant.CodePosition = Code().End();
        constant.StaticType = static_cast<KScriptClass *>(item.Scope);
        constant.IsValue = IsValueClass(constant.StaticType) ? 1 : 0;
        return next;
    }

    const Item *MethodName() {
        Operand &operand = compile.Push(Operand::OperandMethodName, *first);
        operand.StartPosition = Code().End();
        operand.CodePosition = 0;
        operand.ThroughObject = 0;
        operand.MethodLookup = lookup;
        operand.ThisParameter = compile.ThisParameter;
        return next;
    }

    // Calls the method: result slot, object, arguments, call, the object's release.
    const Item *MethodCall() {
        const int32_t start = Code().End();
        const Item *opening = next;
        const Item *after =
            ResolveCall(compile, opening, &NameLexeme(), KWantedMember::Method, ResolveModeOperand, lookup, false);
        const auto &envelope = *static_cast<KScriptClass::KRoutineEnvelop *>(lookup.Found);
        const bool withObject = lookup.Kind != KindStaticMethod;
        if (compile.ThisParameter == nullptr && withObject)
            Report(FillText(InstanceCallInStaticContext, RoutineSignatureText(*envelope.Routine, true)));
        if (withObject) {
            const int32_t self = ThisParameter().FrameOffset;
            int32_t cursor = start;
            if (lookup.Kind == KindMethod && envelope.PartOffset != 0)
                InsertInstruction(Code(), &compile.Routes(), cursor,
                                  KInstruction(KVMOp::BPOffDrfOff_Push)
                                      .Set(KVMOp_BPOffDrfOff_Push::Off1, self)
                                      .Set(KVMOp_BPOffDrfOff_Push::Off2, envelope.PartOffset),
                                  KWindRecord::StackChange(4));
            else
                InsertInstruction(Code(), &compile.Routes(), cursor,
                                  KInstruction(KVMOp::BPOffDrf_Push).Set(KVMOp_BPOffDrf_Push::Off, self),
                                  KWindRecord::StackChange(4));
        }
        EmitMemberCall(Engine(), compile.Work, lookup, !withObject);
        if (withObject) RemoveObjectAddress();
        PushCallResult(*envelope.Routine, start, opening);
        return after;
    }

    // The routed drop of the object word pushed for a call; it carries the call's exception check.
    void RemoveObjectAddress() {
        compile.Routes().InsertMark(Code().End());
        Append(KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-4));
    }

    void PushCallResult(const KScriptObjRoutine &routine, int32_t start, const Item *opening) {
        if (routine.ObjectKind != KindFunction) {
            compile.Push(Operand::OperandProcedureCall, *first);
            return;
        }
        KScriptClass *type = ResolvedClass(routine.At(0).Type);
        const int32_t size = StackSizeOf(type);
        int32_t cursor = start;
        InsertInstruction(Code(), &compile.Routes(), cursor, KInstruction(KVMOp::PushNulls).Set(KVMOp_PushNulls::Length, size),
                          KWindRecord::StackChange(size));
        KScriptLexeme range = *first;
        range.End = opening->End;
        Operand &result = compile.Push(Operand::OperandValue, range);
        result.StartPosition = start;
        result.CodePosition = Code().End();
        result.StaticType = type;
        result.IsValue = IsValueClass(type) ? 1 : 0;
    }

    // A class or enum name with no "(": the type of a cast, the operand of metatype or of is.
    const Item *TypeName() {
        KScriptClass *type = GetResolvedClass(lookup);
        KBuildParsingWork::KOpStack &operators = compile.Work->Operators;
        if (operators.Count() != 0) {
            KBuildParsingWork::KOpStackItem &top = operators.Last();
            if (top.Operator == OpOpenParen && IsOperation(next, OpCloseParen)) {
                const int below = operators.Count() >= 2 ? operators[operators.Count() - 2].Operator : -1;
                if (below == OpMetatype || below == OpIs) return ParenthesisedTypeOperand(type, below);
            }
            if (top.Operator == OpOpenParen && IsOperation(next, OpCloseParen) && OperandFollows(compile.Next(next))) {
                top = KBuildParsingWork::KOpStackItem{};
                top.Operator = OpCast;
                top.CastTarget = type;
                top.Item = first;
                return compile.Next(next);
            }
            if (top.Operator == OpMetatype) return Metatype(type);
            if (top.Operator == OpIs) {
                PushTypeReference(type, *lookup.LastNameItem);
                return next;
            }
        }
        Report(
            FillText(type->ObjectKind == KindEnum ? EnumUsedAsValue : InvalidClassUse, type->GetText()));
    }

    // metatype(T) and x is (T): the parentheses hold the type operand, never a cast.
    const Item *ParenthesisedTypeOperand(KScriptClass *type, int op) {
        compile.Work->Operators.Decrease();
        if (op == OpMetatype) {
            Metatype(type);
        } else {
            PushTypeReference(type, *lookup.LastNameItem);
        }
        return compile.Next(next);
    }

    // A cast needs an operand after its ")"; "(T)" before an end, a closing bracket, a separator
    // or an infix operator is a class name out of place.
    bool OperandFollows(const Item *after) const {
        if (after == nullptr) return false;
        switch (after->Kind) {
        case Exp::ItemArgsDelimiter:
        case Exp::ItemArgsEnd:
        case Exp::ItemConditionalIfElse:
        case Exp::ItemConditionalIfEnd:
            return false;
        case Exp::ItemOperation: {
            const int op = Exp::As<Exp::KSeqItemOperation>(*after).Operation;
            return op == OpOpenParen || Engine()->ExpressionEngine->Operation(op).Kind == KExpOperation::KindPrefix;
        }
        default:
            return true;
        }
    }

    // metatype T: the reference to T's RTTI row takes the operator's place.
    const Item *Metatype(KScriptClass *type) {
        KBuildParsingWork::KOpStack &operators = compile.Work->Operators;
        KScriptLexeme range = *operators.Last().Item;
        range.End = lookup.LastNameItem->End;
        PushTypeReference(type, range);
        operators.Decrease();
        return next;
    }

    void PushTypeReference(KScriptClass *type, const KScriptLexeme &range) {
        const int32_t rtti = Engine()->Codegen->LinkTargets.Rttis.IndexOf(&type->Rttis[0]);
        const int32_t start = Append(KInstruction(KVMOp::AssemblyOff_PushRef).Set(KVMOp_AssemblyOff_PushRef::AssemblyOff, rtti),
                                     KWindRecord::StackChange(4));
        Code().AddPostLink(KBytecode::PostLinkClass, start);
        Operand &constant = compile.Push(Operand::OperandConstant, range);
        constant.StartPosition = start;
        constant.CodePosition = Code().End();
        constant.StaticType = Engine()->ClassMetatype;
        constant.IsValue = IsValueClass(constant.StaticType) ? 1 : 0;
    }

    const Item *EventType() {
        KScriptClass *event = GetResolvedClass(lookup);
        KBuildParsingWork::KOpStack &operators = compile.Work->Operators;
        if (operators.Count() != 0 && operators.Last().Operator == OpMetatype) return Metatype(event);
        Report(FillText(EventMisused, event->GetText()));
    }

    // Class(...): a new object, a new struct value, or a parent part initialised by its constructor.
    const Item *Construction() {
        KScriptClass *type = GetResolvedClass(lookup);
        if (type->ObjectKind == KindEnum) Report(FillText(EnumAsConstructor, type->GetText()));
        const bool parentPart = compile.InitialiserStart;
        const bool valueType = IsValueClass(type);
        const int32_t start = Code().End();
        if (parentPart) {
            PushParentPart(type);
        } else if (valueType) {
            Append(KInstruction(KVMOp::PushNulls).Set(KVMOp_PushNulls::Length, type->ValueSize),
                   KWindRecord::StackChange(type->ValueSize));
            Append(KInstruction(KVMOp::SPOff_PushAddr).Set(KVMOp_SPOff_PushAddr::Off, -type->ValueSize),
                   KWindRecord::StackChange(4));
        } else {
            Append(KInstruction(KVMOp::AllocateObject_PushRef).Set(KVMOp_AllocateObject_PushRef::Size, type->ValueSize),
                   KWindRecord::StackChange(4));
        }
        const KScriptLexeme &name = NameLexeme();
        Lookup cursor;
        FindMember(cursor, type, name);
        const Item *after =
            ResolveCall(compile, next, &name, KWantedMember::Constructor, ResolveModeOperand, cursor, false);
        EmitMemberCall(Engine(), compile.Work, cursor, !valueType && !parentPart);
        if (parentPart || valueType) RemoveObjectAddress();
        if (parentPart) {
            compile.Push(Operand::OperandProcedureCall, *first);
        } else {
            Operand &value = compile.Push(Operand::OperandValue, *compile.Expression);
            value.StartPosition = start;
            value.CodePosition = Code().End();
            value.StaticType = type;
            value.IsValue = valueType ? 1 : 0;
        }
        return after;
    }

    // The address of the parent's part in the object under construction, as the constructor's object.
    void PushParentPart(KScriptClass *parent) {
        KScriptClass *owner = compile.Class;
        Exp &expression = *compile.Expression;
        int index = 0;
        while (index < owner->Rttis.Count() &&
               (owner->Rttis[index].Direct == 0 || owner->Rttis[index].Parent != parent))
            ++index;
        if (index == owner->Rttis.Count()) Report(FillText(NotAParentClass, parent->GetText(), owner->GetText()));
        const KList<KBuildParsingWork *, int> *done = expression.InitializedParents;
        if (done != nullptr && index < done->Count() && (*done)[index] != nullptr)
            Report(FillText(ParentInitialisedTwice, parent->GetText(), owner->GetText()));
        expression.InitParentIndex = index;
        Append(KInstruction(KVMOp::BPOffDrfOff_SetDP)
                   .Set(KVMOp_BPOffDrfOff_SetDP::BPOff, ThisParameter().FrameOffset)
                   .Set(KVMOp_BPOffDrfOff_SetDP::Off2, owner->Rttis[index].PartOffsetPlus4 - 4));
        Append(KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
    }

    KExpressionCompile &compile;
    const Item *const first;
    Lookup lookup;
    const Item *const next;
};

// The kinds a member reached through "this ." may have: data and methods of the object.
bool IsObjectMemberKind(int kind) {
    return kind == KindField || kind == KindStaticField || kind == KindProperty || kind == KindMethod ||
           kind == KindStaticMethod || kind == KindVirtualMethod;
}

}  // namespace

const Item *CompileNameItem(KExpressionCompile &compile, const Item *item) {
    Lookup lookup;
    KClassesChain chain;
    const Item *next = ResolveName(compile.Engine, ResolveModeOperand, compile.Expression->Items, item, compile.Scope,
                                   compile.Routine, compile.Class, chain, lookup);
    return KNameStep(compile, item, lookup, next).Compile();
}

// "this . x" looks x up among the members of the this parameter's class alone, as "." does, so a
// local or parameter of the same name does not hide it; x then compiles as the bare member.
const Item *CompileThisMember(KExpressionCompile &compile, const Item *dot) {
    const Item *name = compile.Next(dot);
    if (name == nullptr) compile.Report(UString(NameExpectedAfterDot), *dot);
    Lookup lookup;
    KClassesChain chain;
    const Item *next = ResolveName(compile.Engine, ResolveModeMember, compile.Expression->Items, name,
                                   ResolvedClass(compile.ThisParameter->Type), nullptr, compile.Class, chain, lookup);
    if (!IsObjectMemberKind(lookup.Kind))
        compile.Report(FillText(TypeNameMisused, LexemeText(Exp::As<Exp::KSeqItemName>(*name).Name)), *name);
    return KNameStep(compile, name, lookup, next).Compile();
}
