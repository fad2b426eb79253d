#include "semantics/MemberTypes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/EntityTexts.h"
#include "model/Routine.h"
#include "model/RoutineSignatureHash.h"
#include "model/ScriptEvent.h"
#include "model/ScriptLookup.h"
#include "semantics/NameResolution.h"

namespace {
using C = KScriptClass;
using KLocalVar = KScriptLocalVars::KLocalVar;

bool IsParsed(const KScriptObj *slot) noexcept {
    return slot != nullptr && (slot->ObjectKind == KindParsedType || slot->ObjectKind == KindParsedExp);
}

// A class that shares the parsed types of its members with a generic: an instance, or a class copied
// into one.
bool SharesParsedTypes(const KScriptNamed *scope) noexcept {
    const auto *type = dynamic_cast<const C *>(scope);
    return type != nullptr && type->TemplateOrigin != nullptr;
}

// Resolves one slot that holds a parsed type, in `scope` on behalf of it, with a chain of its own.
void ResolveSlot(KScriptEngine *engine, KScriptObj *&slot, KScriptNamed *scope) {
    if (!IsParsed(slot)) return;
    auto *parsed = static_cast<KScriptParsedType *>(slot);
    if (parsed->IsEmpty()) throw EKUnexpectedExecutionPoint();
    KClassesChain chain;
    KScriptLookup found;
    ResolveName(engine, ResolveModeType, parsed->Items, parsed->First(), scope, nullptr, scope, chain, found);
    KScriptClass *entity = GetResolvedClass(found);
    if (entity == nullptr) throw EKUnexpectedExecutionPoint();
    if (!SharesParsedTypes(scope)) delete parsed;
    slot = entity;
}

// Calls `resolve` on every entry the class declares itself: from the last down to the first one
// declared elsewhere.
template <class List, class Resolve> void ForOwnEntries(List &list, const C *type, Resolve resolve) {
    const auto declaredByType = [type](const auto &entry) {
        if constexpr (requires { entry.DeclaringClass(); })
            return entry.DeclaringClass() == type;  // a field or property: read from its declaration
        else
            return entry.DeclaringClass == type;
    };
    for (int i = int(list.Count()) - 1; i >= 0 && declaredByType(list.Items()[i]); --i) resolve(list.Items()[i]);
}

void ResolveAccessorTypes(KScriptEngine *engine, KScriptObjRoutine *read, KScriptObjRoutine *write, C *type) {
    if (read != nullptr) ResolveRoutineTypes(engine, read, type);
    if (write != nullptr) ResolveRoutineTypes(engine, write, type);
}

// --- Duplicate signatures ---

UString ModifierWord(int modifier) { return modifier < 0 ? UString() : KeywordText(modifier); }

bool IsCast(const KScriptObjRoutine &routine) noexcept { return routine.Name.Length() == 0; }

// Casts with one parameter list clash only when they convert to one target class.
bool SameCastTarget(const KScriptObjRoutine &a, const KScriptObjRoutine &b) {
    return a.Count() != 0 && b.Count() != 0 && a.At(0).Type == b.At(0).Type;
}

KScriptObjRoutine *RoutineAt(const KScriptLookup &cursor) {
    return static_cast<const C::KRoutineEnvelop *>(cursor.Found)->Routine;
}

// The hash of what two routines must share to clash: the signature, and a cast's target.
size_t ClashHash(const KScriptObjRoutine &routine) {
    const size_t hash = RoutineSignatureHash(routine);
    return IsCast(routine) && routine.Count() != 0 ? CombineHash(hash, reinterpret_cast<size_t>(routine.At(0).Type))
                                                   : hash;
}

// Every pair (a, b) of routines, b after a in the walk of the class's own routines, is compared;
// only routines of one ClashHash can clash, so the walk is ordered by that hash (and by place within
// one hash) and each routine is compared with the later ones of its hash: many overloads of one
// name stay apart, and the first clash in the pairs' order is the one reported.
void CheckRoutinePairs(KScriptEngine *engine, C *type) {
    std::vector<const KScriptObjRoutine *> walk;
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = type;
    cursor.Index = type->Routines.Count();
    while (NextRoutine(cursor))
        if (const KScriptObjRoutine *routine = RoutineAt(cursor)) walk.push_back(routine);
    std::vector<std::pair<size_t, int>> byHash(walk.size());  // (hash, place in the walk)
    for (size_t k = 0; k < walk.size(); ++k) byHash[k] = {ClashHash(*walk[k]), int(k)};
    std::sort(byHash.begin(), byHash.end());
    std::vector<int> placeByHash(walk.size());
    for (size_t i = 0; i < byHash.size(); ++i) placeByHash[size_t(byHash[i].second)] = int(i);
    for (size_t k = 0; k < walk.size(); ++k) {
        const KScriptObjRoutine *a = walk[k];
        const size_t place = size_t(placeByHash[k]);
        for (size_t m = place + 1; m < byHash.size() && byHash[m].first == byHash[place].first; ++m) {
            const KScriptObjRoutine *b = walk[size_t(byHash[m].second)];
            if (!IsSameRoutineSignature(*a, *b)) continue;
            if (IsCast(*a) && !SameCastTarget(*a, *b)) continue;
            ReportDuplicateRoutine(engine, *a, *b);
        }
    }
}

// The accessor an indexer is compared by (the read one, else the write one) and the number of its
// entries that stand for the index: a write accessor's last entry is its implicit value.
struct IndexerKey {
    const KScriptObjRoutine *accessor;
    int end;
};

IndexerKey KeyOf(const C::KIndexer &indexer) {
    if (indexer.Read != nullptr) return {indexer.Read, indexer.Read->Count()};
    if (indexer.Write == nullptr) throw EKUnexpectedExecutionPoint();
    return {indexer.Write, indexer.Write->Count() - 1};
}

bool SameIndexParameters(const IndexerKey &a, const IndexerKey &b) {
    int i = ImplicitParameterCount(*a.accessor);
    int j = ImplicitParameterCount(*b.accessor);
    if (a.end - i != b.end - j) return false;
    for (; i < a.end; ++i, ++j) {
        const KLocalVar &x = a.accessor->At(i);
        const KLocalVar &y = b.accessor->At(j);
        if (x.Type != y.Type || x.Modifier != y.Modifier) return false;
    }
    return true;
}

// Pairs of indexers of which at least one is the class's own; two inherited ones are left to the
// selection of an indexer where the class is indexed.
void CheckIndexerPairs(KScriptEngine *engine, C *type) {
    const int count = type->Indexers.Count();
    const C::KIndexer *indexers = type->Indexers.Items();
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (indexers[i].DeclaringClass != type && indexers[j].DeclaringClass != type) continue;
            const IndexerKey a = KeyOf(indexers[i]);
            const IndexerKey b = KeyOf(indexers[j]);
            if (SameIndexParameters(a, b)) ReportDuplicateRoutine(engine, *a.accessor, *b.accessor);
        }
    }
}
}  // namespace

void ResolveParameterTypes(KScriptEngine *engine, KScriptLocalVars &parameters, KScriptNamed *scope) {
    const int count = parameters.Count();
    for (int i = 0; i < count; ++i) ResolveSlot(engine, parameters.At(i).Type, scope);
}

void ResolveRoutineTypes(KScriptEngine *engine, KScriptObjRoutine *routine, KScriptClass *type) {
    ResolveParameterTypes(engine, *routine, type);
    ResolveParameterTypes(engine, routine->Locals, type);
}

void ResolveMemberTypes(KScriptEngine *engine, KScriptClass *type) {
    ForOwnEntries(type->Fields, type, [&](C::KField &field) { ResolveSlot(engine, field.Declaration->Type, type); });
    ForOwnEntries(type->StaticFields, type,
                  [&](C::KField &field) { ResolveSlot(engine, field.Declaration->Type, type); });
    ForOwnEntries(type->Properties, type, [&](C::KProperty &property) {
        ResolveSlot(engine, property.Declaration->Type, type);
        ResolveAccessorTypes(engine, property.Declaration->Read, property.Declaration->Write, type);
    });
    ForOwnEntries(type->Indexers, type, [&](C::KIndexer &indexer) {
        ResolveSlot(engine, indexer.ValueType, type);
        ResolveAccessorTypes(engine, indexer.Read, indexer.Write, type);
    });
    if (type->ObjectKind == KindEvent)
        ResolveParameterTypes(engine, static_cast<KScriptEvent *>(type)->Parameters,
                              static_cast<KScriptNamed *>(type->Scope));
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = type;
    cursor.Index = type->Routines.Count();
    while (NextRoutine(cursor))
        if (KScriptObjRoutine *routine = RoutineAt(cursor)) ResolveRoutineTypes(engine, routine, type);
}

void CheckDuplicateRoutines(KScriptEngine *engine, KScriptClass *type) {
    CheckRoutinePairs(engine, type);
    CheckIndexerPairs(engine, type);
}

void ReportDuplicateRoutine(KScriptEngine *engine, const KScriptObjRoutine &first, const KScriptObjRoutine &second) {
    KDiagnostics &diagnostics = *engine->Diagnostics;
    KLocalVar *inFirst = nullptr;
    KLocalVar *inSecond = nullptr;
    const UString secondText = RoutineSignatureText(second, true);
    const UString firstText = RoutineSignatureText(first, true);
    if (FindModifierDifference(first, second, &inFirst, &inSecond)) {
        diagnostics.StoreError(InternationalMessage(MessageModifierNotEnough, secondText, *inSecond->Name,
                                                    ModifierWord(inSecond->Modifier)),
                               inSecond->Range);
        diagnostics.StoreInfo(
            InternationalMessage(MessageModifierInfo, firstText, *inFirst->Name, ModifierWord(inFirst->Modifier)),
            inFirst->Range);
    } else {
        diagnostics.StoreError(InternationalMessage(MessageAlreadyExists, secondText), second.Range());
        diagnostics.StoreInfo(InternationalMessage(MessageDuplicateInfo, firstText), first.Range());
    }
    KDiagnostics::ThrowParseError();
}
