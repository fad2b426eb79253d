#include "semantics/NameResolution.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/EntityTexts.h"
#include "model/LocalVars.h"
#include "model/MemberIndex.h"
#include "model/Routine.h"
#include "model/ScriptEnum.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "model/Statements.h"
#include "parser/ExpressionParser.h"
#include "parser/OperatorTable.h"
#include "semantics/AccessRules.h"
#include "semantics/AccessTexts.h"
#include "semantics/GenericInstances.h"
#include "semantics/SemanticErrorTexts.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Lookup = KScriptLookup;

bool IsMemberOperation(const Item *item) noexcept {
    return item != nullptr && item->Kind == KScriptParsedType::ItemOperation &&
           static_cast<const KScriptParsedType::KSeqItemOperation *>(item)->Operation == OpMember;
}

bool IsBlock(const KScriptContext *scope) noexcept {
    switch (scope->ObjectKind) {
    case KindBlock:
    case KindTry:
    case KindException:
    case KindFinally:
        return true;
    default:
        return false;
    }
}

bool IsRoutine(const KScriptContext *scope) noexcept {
    return scope->ObjectKind == KindFunction || scope->ObjectKind == KindProcedure;
}

bool IsGenericInstance(const KScriptNamed *current) noexcept {
    const auto *type = dynamic_cast<const KScriptClass *>(current);
    return type != nullptr && type->TemplateOrigin != nullptr;
}

// The mark of the member an index entry stands for, read through the entry's kind; fields and
// properties have none that the index sets.
int32_t EntryMark(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed) {
    switch (entry.Kind) {
    case KindNestedClass:
    case KindNestedEvent:
    case KindNestedEnum:
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return static_cast<const KScriptClass::KMemberCommon *>(entry.Member(indexed))->Mark;
    case KindTemplateParam:
        return static_cast<const KScriptClass::KTemplateParam *>(entry.Member(indexed))->Mark;
    default:
        return 0;
    }
}

// One call of ResolveName: the arguments and the state of the walk along the name.
class KNameResolver {
public:
    KNameResolver(KScriptEngine *engine, int mode, const KScriptParsedType::KItems &items, KScriptObjRoutine *routine,
                  KScriptNamed *current, KClassesChain &chain, Lookup &result)
        : engine(*engine), diagnostics(*engine->Diagnostics), mode(mode), items(items), routine(routine),
          current(current), chain(chain), result(result) {}

    const Item *Resolve(const Item *item, KScriptContext *scope) {
        result = Lookup{};
        givenScope = scope;
        name = item;
        if (mode == ResolveModeMember) {
            LookUp(scope);
        } else {
            KScriptContext *start = scope;
            if (LexemeIsKeyword(*name, keyword_rows::RowGlobal)) start = AfterGlobal();
            WalkOutward(start);
        }
        if (result.Kind == KindNone) {
            const bool typeWanted = mode == ResolveModeParent || mode == ResolveModeType;
            diagnostics.ReportErrorAt(
                InternationalMessage(typeWanted ? MessageUnknownType : MessageUnknownName, LexemeText(*name)), *name);
        }
        return NameLoop();
    }

private:
    // "global" "." name: the name after the "." is looked up in Root alone.
    KScriptContext *AfterGlobal() {
        const Item *dot = items.Next(name);
        if (!IsMemberOperation(dot)) diagnostics.ReportErrorAt(InternationalMessage(MessageDotExpected), *name);
        const Item *after = items.Next(dot);
        if (after == nullptr) diagnostics.ReportErrorAt(InternationalMessage(MessageIncompleteName), *name);
        name = after;
        return engine.RootNamespace.get();
    }

    // Looks the current name up in one scope (a block through its locals).
    bool LookUp(KScriptContext *scope) {
        result.Kind = KindNone;
        result.Entry = nullptr;
        if (IsBlock(scope)) {
            KScriptObjRoutine *owner = IsGenericInstance(current) ? routine : nullptr;
            return static_cast<KScriptObjBlock *>(scope)->FindLocal(*name, owner, result);
        }
        return scope->FindName(*name, result);
    }

    void WalkOutward(KScriptContext *scope) {
        for (KScriptContext *s = scope; s != nullptr;) {
            if (s->ObjectKind == KindClass &&
                (static_cast<KScriptClass *>(s)->Flags & KScriptClass::FlagParentsResolved) == 0)
                ResolveParentsWithNewChain(&engine, static_cast<KScriptClass *>(s));
            if (LookUp(s)) {
                if (result.Kind == KindMethod) TakeConstructorAsClass();
                return;
            }
            KScriptContext *outer = s->Scope;
            // The blocks of an instance's routines belong to the generic: the walk goes on in the
            // routine given, the instance's own copy.
            s = outer != nullptr && IsRoutine(outer) && routine != nullptr ? routine : outer;
        }
    }

    // A class's own name inside it is found as its constructor and denotes the class; in a generic
    // instance it denotes the generic, looked up again where the instance stands.
    void TakeConstructorAsClass() {
        const auto *entry = static_cast<const KScriptClass::KRoutineEnvelop *>(result.Found);
        if (entry->Routine == nullptr || (entry->Routine->Flags & KScriptObjRoutine::FlagConstructor) == 0) return;
        KScriptClass *owner = entry->Routine->Owner();
        KScriptContext *outer = owner->Scope;
        if (owner->TemplateOrigin == nullptr) {
            result.Kind = KindClass;
            result.Found = owner;
            result.Entry = nullptr;
        } else {
            result.Kind = KindNone;
            result.Entry = nullptr;
            outer->FindName(*name, result);
        }
    }

    void CheckAmbiguity() {
        if (result.Entry == nullptr) return;
        const KScriptClass &indexed = *result.Class;
        if (EntryMark(*result.Entry, indexed) != KScriptClass::KMemberCommon::MarkAmbiguous) return;
        const KScriptClass::KIndexedName &next = indexed.IndexedNames[result.Index + 1];
        diagnostics.ReportErrorAt(
            AmbiguousMembersText(IndexedNameText(*result.Entry, indexed), IndexedNameText(next, indexed)), *name);
    }

    const Item *NameLoop() {
        result.ThroughType = 0;
        for (;;) {
            CheckAmbiguity();
            result.LastNameItem = name;
            after = items.Next(name);
            if (after != nullptr && after->Kind == KScriptParsedType::ItemTemplateParamsBegin)
                after = ResolveGenericArguments(&engine, mode, items, after, givenScope, current, chain, result);
            next = IsMemberOperation(after) ? items.Next(after) : nullptr;
            if (!StepOfKind()) return after;
            name = next;
        }
    }

    // The step of the kind found: false when the call ends (returning `after`), true when the next
    // name has been looked up and the loop goes on.
    bool StepOfKind() {
        switch (result.Kind) {
        case KindNamespace:
            return StepNamespace(static_cast<KScriptNamespace *>(result.Found));
        case KindClass:
            return StepClass(static_cast<KScriptClass *>(result.Found));
        case KindNestedClass:
            return StepClass(static_cast<KScriptClass::KClassEnvelop *>(result.Found)->Class);
        case KindTemplateParam:
            return StepTemplateArgument(GetResolvedClass(result));
        case KindEnum:
        case KindNestedEnum:
            return StepEnum(GetResolvedClass(result));
        case KindEvent:
        case KindNestedEvent:
            return StepEvent(GetResolvedClass(result));
        case KindEnumItem:
            return StepEnumItem(static_cast<KScriptNamed *>(result.Found));
        case KindField:
        case KindStaticField:
            if (!TypeWanted()) return MemberAccess();
            return DataWanted(FieldText(*static_cast<const KScriptClass::KField *>(result.Found)));
        case KindProperty:
            if (!TypeWanted()) return MemberAccess();
            return DataWanted(PropertyText(*static_cast<const KScriptClass::KProperty *>(result.Found)));
        case KindLocal:
            return DataWanted(*static_cast<const KScriptLocalVars::KLocalVar *>(result.Found)->Name);
        case KindMethod:
        case KindStaticMethod:
        case KindVirtualMethod:
            if (TypeWanted())
                ReportAtName(
                    FillText(TypeExpectedNotMethod,
                             RoutineEnvelopText(*static_cast<const KScriptClass::KRoutineEnvelop *>(result.Found))));
            return false;
        default:
            throw EKUnexpectedExecutionPoint();
        }
    }

    bool StepNamespace(KScriptNamespace *space) {
        if (mode == ResolveModeMember) ReportAtName(FillText(DataExpectedNotNamespace, space->GetText()));
        if (next == nullptr) ReportAtName(FillText(NameEndsAtNamespace, space->GetText()));
        LookUpNext(space);
        return true;
    }

    bool StepClass(KScriptClass *type) {
        if (mode == ResolveModeMember) ReportTypeNotData(type);
        if (type == engine.ClassNull) ReportAtName(FillText(InvalidClassUse, type->GetText()));
        if (type->IsGeneric())
            diagnostics.ReportErrorAtPosition(FillText(GenericParametersMissing, type->GetText()), name->Begin);
        if ((type->Flags & KScriptClass::FlagParentsResolved) == 0 && (mode == ResolveModeParent || next != nullptr))
            ResolveParentsOnDemand(type);
        CheckEntryAccess();
        if (next != nullptr) {
            LookUpNext(type);
            result.ThroughType = 1;
            return true;
        }
        return EndAtType(type);
    }

    bool StepTemplateArgument(KScriptClass *argument) {
        if (next != nullptr) {
            // The argument's members are found through its member index, in declaration order
            // otherwise: it gets its parents first, as a class named before a member does.
            if (argument->ObjectKind == KindClass && (argument->Flags & KScriptClass::FlagParentsResolved) == 0)
                ResolveParentsOnDemand(argument);
            LookUpNext(argument);
            return true;
        }
        if (mode == ResolveModeMember) ReportTypeNotData(argument);
        return EndAtType(argument);
    }

    bool StepEnum(KScriptClass *type) {
        if (mode == ResolveModeMember) ReportTypeNotData(type);
        if ((type->Flags & KScriptClass::FlagParentsResolved) == 0 && next != nullptr) CompleteClass(&engine, type);
        CheckEntryAccess();
        if (next == nullptr) return EndAt(KindEnum, type);
        LookUpNext(type);
        return true;
    }

    bool StepEvent(KScriptClass *event) {
        if (mode == ResolveModeMember) ReportTypeNotData(event);
        CheckEntryAccess();
        if (next == nullptr) return EndAt(KindEvent, event);
        ReportNothingInside(event->GetText());
    }

    bool StepEnumItem(KScriptNamed *enumItem) {
        if (next != nullptr) ReportNothingInside(enumItem->GetText());
        return DataWanted(enumItem->GetText());
    }

    // A nested class, event or enum reached through a member entry: the current class must be
    // allowed to use it (the lookup scope is the class whose lookup found the entry).
    void CheckEntryAccess() {
        if (result.Kind == KindNestedClass || result.Kind == KindNestedEvent || result.Kind == KindNestedEnum)
            CheckNestedEntityAccess(&engine, result, result.Class, current, *name);
    }

    // A field or property in an expression: the access rules decide, and may put the current
    // class's copy of the member in the result. The call ends at it.
    bool MemberAccess() {
        ApplyMemberAccessRules(&engine, mode, result, result.Class, current, *name);
        return false;
    }

    // Data found: an error where a type is wanted, else the end of the call.
    bool DataWanted(const UString &text) {
        if (TypeWanted()) ReportAtName(FillText(TypeExpectedNotData, text));
        return false;
    }

    // A class ends the name: pointer stars after it make its pointer class, once per level.
    bool EndAtType(KScriptClass *type) {
        if (after != nullptr && after->Kind == KScriptParsedType::ItemAsterisk) {
            const int levels = static_cast<const KScriptParsedType::KSeqItemAsterisk *>(after)->Count;
            for (int level = 0; level < levels; ++level) type = KScriptClass::GetPointerType(type, &engine);
            after = items.Next(after);
        }
        return EndAt(KindClass, type);
    }

    bool EndAt(int kind, KScriptClass *type) {
        result.Kind = kind;
        result.Found = type;
        return false;
    }

    // A class named as a parent, or with a member named after it, has its parents and member index
    // first, with the chain of the completion under way.
    void ResolveParentsOnDemand(KScriptClass *type) {
        if (FindInClassChain(chain, type) >= 0)
            diagnostics.ReportErrorAtPosition(ClassCycleText(chain, type), name->Begin);
        chain.Add(KClassesChainItem{0, type});
        ResolveParents(&engine, type, chain);
        chain.Decrease();
    }

    void LookUpNext(KScriptContext *scope) {
        const Item *inner = next;
        const UString outerText = scope->GetText();
        name = inner;
        if (!LookUp(scope))
            diagnostics.ReportErrorAt(FillText(NestedTypeNotFound, LexemeText(*inner), outerText), *inner);
        next = inner;
    }

    [[noreturn]] void ReportNothingInside(const UString &outerText) {
        diagnostics.ReportErrorAt(FillText(NestedTypeImpossible, LexemeText(*next), outerText), *next);
    }

    [[noreturn]] void ReportTypeNotData(const KScriptClass *type) {
        ReportAtName(FillText(DataExpectedNotType, type->GetText()));
    }

    [[noreturn]] void ReportAtName(const UString &text) { diagnostics.ReportErrorAt(text, *name); }

    bool TypeWanted() const noexcept { return mode == ResolveModeParent || mode == ResolveModeType; }

    KScriptEngine &engine;
    KDiagnostics &diagnostics;
    const int mode;
    const KScriptParsedType::KItems &items;
    KScriptObjRoutine *const routine;
    KScriptNamed *const current;
    KClassesChain &chain;
    Lookup &result;

    KScriptContext *givenScope = nullptr;  // where the first name was looked up from, as the caller gave it
    const Item *name = nullptr;   // the name item being resolved
    const Item *after = nullptr;  // the item after it (or after its stars)
    const Item *next = nullptr;   // the next name, after a "."
};

}  // namespace

const KScriptParsedType::KSeqItem *ResolveName(KScriptEngine *engine, int mode, const KScriptParsedType::KItems &items,
                                               const KScriptParsedType::KSeqItem *item, KScriptContext *scope,
                                               KScriptObjRoutine *routine, KScriptNamed *current, KClassesChain &chain,
                                               KScriptLookup &result) {
    KNameResolver resolver(engine, mode, items, routine, current, chain, result);
    return resolver.Resolve(item, scope);
}
