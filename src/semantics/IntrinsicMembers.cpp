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

// One name of a parsed type path and the names of its argument list, if it has one.
struct KPathStep {
    const KScriptParsedType::KSeqItem *Name = nullptr;
    std::vector<const KScriptParsedType::KSeqItem *> Arguments;
};

// The steps of a name path whose argument lists hold plain names (`Box<T>`, `Tree<K>.Node`); empty
// for any other type (a pointer, an argument that is itself generic or a path).
std::vector<KPathStep> NamePathSteps(const KScriptParsedType &parsed) {
    using P = KScriptParsedType;
    std::vector<KPathStep> steps;
    const P::KSeqItem *item = parsed.First();
    for (;;) {
        if (item == nullptr || item->Kind != P::ItemName) return {};
        KPathStep &step = steps.emplace_back();
        step.Name = item;
        item = parsed.Next(item);
        if (item != nullptr && item->Kind == P::ItemTemplateParamsBegin) {
            do {
                const P::KSeqItem *argument = parsed.Next(item);
                if (argument == nullptr || argument->Kind != P::ItemName) return {};
                step.Arguments.push_back(argument);
                item = parsed.Next(argument);
            } while (item != nullptr && item->Kind == P::ItemTemplateParamsDelimiter);
            if (item == nullptr || item->Kind != P::ItemTemplateParamsEnd) return {};
            item = parsed.Next(item);
        }
        if (item == nullptr) return steps;
        const bool dot = item->Kind == P::ItemOperation &&
                         static_cast<const P::KSeqItemOperation *>(item)->Operation == OpMember;
        if (!dot) return {};
        item = parsed.Next(item);
    }
}

// True when a step's argument list names `level` with its own parameters, in their order: a
// generic, or an instance of one, whose parameter names the list repeats. A step without a list
// names any level.
bool NamesOwnParameters(const KPathStep &step, const KScriptNamed &level) {
    if (step.Arguments.empty()) return true;
    const auto *type = dynamic_cast<const KScriptClass *>(&level);
    if (type == nullptr || type->TemplateParams.Count() != int(step.Arguments.size())) return false;
    const KScriptClass *generic = type->IsGeneric() ? type : type->TemplateOrigin;
    if (generic == nullptr || generic->TemplateParams.Count() != type->TemplateParams.Count()) return false;
    for (size_t i = 0; i < step.Arguments.size(); ++i)
        if (!TextEqualsLexeme(LexemeText(generic->TemplateParams.Items()[i].Name), *step.Arguments[i])) return false;
    return true;
}

// True when the parameter type names `type`: the class itself, or a parsed name of it (its own name
// after those of some of its enclosing scopes, all of them after "global"), where a generic, or an
// instance of one, may be named with its own parameters (`Box<T>`, `Tree<K>.Node`). A name that
// could denote the class only through a lookup is not taken for it.
bool NamesClass(const KScriptObj *parameterType, const KScriptClass &type) {
    if (parameterType == &type) return true;
    if (parameterType == nullptr || parameterType->ObjectKind != KindParsedType) return false;
    const std::vector<KPathStep> steps = NamePathSteps(*static_cast<const KScriptParsedType *>(parameterType));
    const bool global = !steps.empty() && steps.front().Arguments.empty() &&
                        LexemeIsKeyword(*steps.front().Name, keyword_rows::RowGlobal);
    const size_t first = global ? 1 : 0;
    const KScriptContext *scope = &type;
    for (size_t i = steps.size(); i > first; --i) {
        const auto *named = dynamic_cast<const KScriptNamed *>(scope);
        if (named == nullptr || named->Scope == nullptr || !MatchLocaleNames(*steps[i - 1].Name, named->LocaleNames) ||
            !NamesOwnParameters(steps[i - 1], *named))
            return false;
        scope = named->Scope;
    }
    return steps.size() > first && (!global || scope->Scope == nullptr);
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
