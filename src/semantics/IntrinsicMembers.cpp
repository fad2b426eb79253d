#include "semantics/IntrinsicMembers.h"

#include <memory>
#include <vector>

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "model/MemberListLimit.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/ScriptEnum.h"
#include "parser/ExpressionParser.h"
#include "parser/OperatorTable.h"

namespace {

// Makes the routine named by `name`, lets `complete` give it its parameters and flags, binds the
// intrinsic's id and files the routine public and accessible in the owner's static routines. The
// entry is appended only once the routine is whole, so a failure leaves no half entry behind.
template <class Complete>
KScriptClass::KRoutineEnvelop *AddIntrinsic(KScriptEngine *engine, const KScriptLexeme &name, int kind,
                                            KScriptClass *owner, KScriptClass *result, KIntrinsicId intrinsic,
                                            Complete complete) {
    std::unique_ptr<KScriptObjRoutine> routine(NewRoutine(engine, name, kind, owner, result));
    complete(*routine);
    routine->NativeMarker = KScriptObjRoutine::NativeIntrinsic;
    routine->Intrinsic = intrinsic;
    KScriptClass::KRoutineEnvelop entry;
    entry.PartOffset = 0;
    entry.Routine = routine.get();
    entry.Access = KScriptClass::AccessPublic;
    entry.Flags = KScriptClass::EnvelopAccessible;
    CheckMemberListRoom(*owner, owner->StaticRoutines.Count(), 1, name, *engine->Diagnostics);
    KScriptClass::KRoutineEnvelop *added = owner->StaticRoutines.Add(entry);
    routine.release();
    return added;
}

// True when the parameter type names `type`: the class itself, or a parsed name of it (its own name
// after those of some of its enclosing scopes, all of them after "global"). A name that could
// denote the class only through a lookup is not taken for it.
bool NamesClass(const KScriptObj *parameterType, const KScriptClass &type) {
    if (parameterType == &type) return true;
    if (parameterType == nullptr || parameterType->ObjectKind != KindParsedType) return false;
    const auto &parsed = *static_cast<const KScriptParsedType *>(parameterType);
    std::vector<const KScriptParsedType::KSeqItem *> names;
    for (const KScriptParsedType::KSeqItem *item = parsed.First(); item != nullptr; item = parsed.Next(item)) {
        if (item->Kind == KScriptParsedType::ItemName) {
            names.push_back(item);
            continue;
        }
        const bool dot = item->Kind == KScriptParsedType::ItemOperation &&
                         static_cast<const KScriptParsedType::KSeqItemOperation *>(item)->Operation == OpMember;
        if (!dot) return false;
    }
    const bool global = !names.empty() && LexemeIsKeyword(*names.front(), keyword_rows::RowGlobal);
    const size_t first = global ? 1 : 0;
    const KScriptContext *scope = &type;
    for (size_t i = names.size(); i > first; --i) {
        const auto *named = dynamic_cast<const KScriptNamed *>(scope);
        if (named == nullptr || named->Scope == nullptr || !MatchLocaleNames(*names[i - 1], named->LocaleNames))
            return false;
        scope = named->Scope;
    }
    return names.size() > first && (!global || scope->Scope == nullptr);
}

// True when the class declares the operator over (type, right) among its own static routines.
bool DeclaresComparison(KScriptEngine *engine, const KScriptClass &type, int operatorId, const KScriptClass &right) {
    const UString sign(engine->ExpressionEngine->Operation(operatorId).Symbol);
    const auto &routines = type.StaticRoutines;
    for (int i = int(routines.Count()) - 1; i >= 0 && routines[i].IsOwnOf(&type); --i) {
        const KScriptObjRoutine *routine = routines[i].Routine;
        if (routine == nullptr || (routine->Flags & KScriptObjRoutine::FlagOperator) == 0 ||
            !SameText(routine->Name, sign))
            continue;
        const int first = ImplicitParameterCount(*routine);
        if (routine->Count() - first == 2 && NamesClass(routine->At(first).Type, type) &&
            NamesClass(routine->At(first + 1).Type, right))
            return true;
    }
    return false;
}

// Adds one comparison unless the class declares it itself: the declared one is the class's own.
void AddComparison(KScriptEngine *engine, int operatorId, KScriptClass *type, KScriptClass *right,
                   KIntrinsicId intrinsic) {
    if (DeclaresComparison(engine, *type, operatorId, *right)) return;
    AddBuiltinOperator(engine, operatorId, type, right, false, engine->ClassBool, intrinsic);
}

}  // namespace

void AddBuiltinParameter(KScriptObjRoutine &routine, KScriptClass *type, const char16_t *name) {
    KScriptLocalVars::KLocalVars &list = routine.Ensure();
    // Built-in parameter names are static texts of the compiler: the name borrows its text.
    auto text = std::make_unique<UString>(UString::Borrowed(name, UString::TextLength(name)));
    list.Add(
        KScriptLocalVars::KLocalVar{EmptyLexeme, 0, type, &routine, text.get(), KScriptLocalVars::ModifierNone, -1});
    text.release();
}

void AddBuiltinOperator(KScriptEngine *engine, int operatorId, KScriptClass *left, KScriptClass *right,
                        bool ownerIsRight, KScriptClass *result, KIntrinsicId intrinsic) {
    KScriptClass *owner = ownerIsRight ? right : left;
    const KScriptLexeme symbol = FixedTextLexeme(engine->ExpressionEngine->Operation(operatorId).Symbol);
    auto operands = [&](KScriptObjRoutine &routine) {
        if (left == nullptr) {
            AddBuiltinParameter(routine, right, u"Operand");
            return;
        }
        // The two operands, without spare places: every class gets such operators.
        KScriptLocalVars::KLocalVars &list = routine.Ensure();
        if (list.Capacity() < list.Count() + 2) list.SetCapacity((long long)list.Count() + 2);
        AddBuiltinParameter(routine, left, u"LeftOperand");
        AddBuiltinParameter(routine, right, u"RightOperand");
    };
    AddIntrinsic(engine, symbol, KScriptObjRoutine::DeclareOperator, owner, result, intrinsic, operands);
}

void AddBuiltinCast(KScriptEngine *engine, bool implicit, KScriptClass *source, KScriptClass *target,
                    KIntrinsicId intrinsic) {
    auto operand = [&](KScriptObjRoutine &routine) {
        routine.Flags |= implicit ? KScriptObjRoutine::FlagImplicitCast : KScriptObjRoutine::FlagExplicitCast;
        AddBuiltinParameter(routine, source, u"Operand");
    };
    // A conversion has no name and stands for no source text.
    AddIntrinsic(engine, EmptyLexeme, KScriptObjRoutine::DeclareCast, source, target, intrinsic, operand);
}

KScriptClass::KRoutineEnvelop *AddBuiltinRoutine(KScriptEngine *engine, KScriptClass *owner, const char16_t *name,
                                                 KScriptClass *result, KIntrinsicId intrinsic) {
    return AddIntrinsic(engine, FixedTextLexeme(name), KScriptObjRoutine::DeclareStatic, owner, result, intrinsic,
                        [](KScriptObjRoutine &) {});
}

void AddImplicitComparisons(KScriptEngine *engine, KScriptClass *type) {
    if ((type->Flags & KScriptClass::FlagValueType) != 0 || type == engine->ClassString) return;
    KScriptClass *null = engine->ClassNull;
    AddComparison(engine, OpEqual, type, type, KIntrinsicId::SLPInt_CompareE_SLInt_SLPP);
    AddComparison(engine, OpNotEqual, type, type, KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP);
    AddComparison(engine, OpEqual, type, null, KIntrinsicId::SL_CompareENull_SLP);
    AddComparison(engine, OpNotEqual, type, null, KIntrinsicId::SL_CompareNENull_SLP);
}

void AddEnumComparisons(KScriptEngine *engine, KScriptEnum *type) {
    AddBuiltinOperator(engine, OpEqual, type, type, false, engine->ClassBool, KIntrinsicId::SLPInt_CompareE_SLInt_SLPP);
    AddBuiltinOperator(engine, OpNotEqual, type, type, false, engine->ClassBool,
                       KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP);
}
