// Destruction of a class and release of its parsed types. Member lists are shared by copying (a
// parent's entries into its descendants, a generic's into its instances), so every record names the
// class that declared it or owns its parts (a routine entry through its routine, a copy of a parent's
// marked as one), and a class deletes only what it declared.
#include <type_traits>
#include <utility>

#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptEvent.h"
#include "model/ScriptLookup.h"
#include "model/Statements.h"

namespace {
// Whether `owner` declared the entry. A routine entry's declaring class is read from its routine,
// which only an own entry may be trusted to still have.
template <class Entry> bool DeclaredBy(const Entry &entry, const KScriptClass *owner) noexcept {
    if constexpr (std::is_base_of_v<KScriptClass::KRoutineEnvelop, Entry>)
        return entry.IsOwnOf(owner);
    else if constexpr (requires { entry.DeclaringClass(); })
        return entry.DeclaringClass() == owner;
    else
        return entry.DeclaringClass == owner;
}

// Calls `visit` for the entries at the end of `list` declared by `owner`, from the last down to
// `stop`, ending at the first entry declared elsewhere.
template <class List, class Visit> void ForOwnTail(List &list, const KScriptClass *owner, int stop, Visit visit) {
    for (int i = int(list.Count()) - 1; i >= stop; --i) {
        auto &entry = list.Items()[i];
        if (!DeclaredBy(entry, owner)) break;
        visit(entry);
    }
}

bool IsParsed(const KScriptObj *type) noexcept {
    return type != nullptr && (type->ObjectKind == KindParsedType || type->ObjectKind == KindParsedExp);
}

void ReleaseType(KScriptObj *type) noexcept {
    if (IsParsed(type)) delete type;
}

void DeleteOwnRoutines(const KScriptClass *owner, KScriptClass::KRoutines &list) noexcept {
    ForOwnTail(list, owner, 0, [](KScriptClass::KRoutineEnvelop &entry) { delete entry.Routine; });
}

// Own slots from the end; slot 0 apart, because inherited slots separate it from the own ones.
void DeleteOwnVirtualRoutines(const KScriptClass *owner, KScriptClass::KRtti::KVirtualRoutines &table,
                              KScriptObjRoutine *destructor) noexcept {
    ForOwnTail(table, owner, destructor ? 1 : 0,
               [](KScriptClass::KRtti::KVirtualRoutineEnvelop &slot) { delete slot.Routine; });
    delete destructor;
}

// A generic instance's copy of a field holds its own initialiser holder, which starts with the
// generic's shared initialiser: that one the generic deletes (it has done so already when its
// instances go, so the pointer is only compared), anything else the holder holds is the copy's.
void DeleteCopiedInitializer(const KScriptClass::KFieldDeclaration &declaration) noexcept {
    KObjectPtrOwner<KScriptObj *> *holder = declaration.Initializer;
    if (holder->Get() == declaration.SharedInitializer) holder->Release();
    delete holder;
}

// Inherited copies share their declaration with the declaring class's entry, which stays alive
// for as long as any copy holds it, so every entry can be asked who owns its parts. The reads are
// const: going, a class makes no record for an entry that has none.
void DeleteFieldParts(const KScriptClass *owner, KScriptClass::KFields &fields) noexcept {
    for (KScriptClass::KField &field : fields) {
        const KScriptClass::KFieldDeclaration &declaration = *std::as_const(field.Declaration);
        if (declaration.NameOwner != owner) {
            if (field.DeclaringClass() == owner && declaration.SharedInitializer != nullptr)
                DeleteCopiedInitializer(declaration);
            continue;
        }
        delete declaration.Name;
        delete declaration.Initializer;  // the holder deletes what it holds
    }
}
}  // namespace

KScriptClass::~KScriptClass() {
    // Nothing resolves the parsed types of a generic or of the classes nested in it: they go here.
    if (TemplateOrigin == nullptr && (IsGeneric() || HasGenericAround())) ReleaseParsedTypes();
    DeleteOwnMembers();
    // The lists go with the members, in reverse order of declaration; the instances after the
    // class's own members, so an instance never reads what its generic deleted.
}

bool KScriptClass::HasGenericAround() const noexcept {
    for (const KScriptContext *scope = Scope; scope != nullptr; scope = scope->Scope) {
        const int kind = scope->ObjectKind;
        if (kind != KindClass && kind != KindEnum && kind != KindEvent) return false;
        const auto *type = static_cast<const KScriptClass *>(scope);
        // What stands in an instance (its event copies) is completed with it, whatever encloses it.
        if (type->TemplateOrigin != nullptr) return false;
        if (type->IsGeneric()) return true;
    }
    return false;
}

void KScriptClass::DeleteOwnMembers() noexcept {
    for (KClassEnvelop &entry : Classes)
        if (entry.DeclaringClass == this) delete entry.Class;
    DeleteFieldParts(this, Fields);
    DeleteFieldParts(this, StaticFields);
    for (KProperty &property : Properties) {
        const KPropertyDeclaration &declaration = *std::as_const(property.Declaration);
        if (declaration.NameOwner == this) delete declaration.Name;
        if (property.DeclaringClass() != this) continue;
        delete declaration.Read;
        delete declaration.Write;
    }
    for (KIndexer &indexer : Indexers) {
        if (indexer.DeclaringClass != this) continue;
        delete indexer.Read;
        delete indexer.Write;
    }
    DeleteOwnRoutines(this, Routines);
    DeleteOwnRoutines(this, StaticRoutines);
    if (Rttis.Count() != 0) DeleteOwnVirtualRoutines(this, Rttis.Items()[0].VirtualRoutines, DestructorInSlot0());
    for (KEventEnvelop &entry : Events)
        if (entry.DeclaringClass == this) delete entry.Event;
    for (KEnumEnvelop &entry : Enums)
        if (entry.OwnerClass == this) delete entry.Enum;
}

void KScriptClass::ReleaseParsedTypes() noexcept {
    for (KRtti &row : Rttis)
        if (row.Parent != nullptr && row.Parent->ObjectKind == KindParsedType) delete row.Parent;
    for (KPartial &part : Partials)
        for (KPartialAncestor &ancestor : part.Ancestors)
            if (ancestor.Parent != nullptr && ancestor.Parent->ObjectKind == KindParsedType) delete ancestor.Parent;
    ForOwnTail(Fields, this, 0, [](const KField &field) { ReleaseType(field.Declaration->Type); });
    ForOwnTail(StaticFields, this, 0, [](const KField &field) { ReleaseType(field.Declaration->Type); });
    ForOwnTail(Properties, this, 0, [this](KProperty &property) {
        const KPropertyDeclaration &declaration = *std::as_const(property.Declaration);
        ReleaseType(declaration.Type);
        if (declaration.Read) ReleaseRoutineParsedTypes(this, declaration.Read);
        if (declaration.Write) ReleaseRoutineParsedTypes(this, declaration.Write);
    });
    ForOwnTail(Indexers, this, 0, [this](KIndexer &indexer) {
        ReleaseType(indexer.ValueType);
        if (indexer.Read) ReleaseRoutineParsedTypes(this, indexer.Read);
        if (indexer.Write) ReleaseRoutineParsedTypes(this, indexer.Write);
    });
    ReleaseEventParsedTypes(*this);
    auto releaseRoutine = [this](KRoutineEnvelop &entry) {
        if (entry.Routine) ReleaseRoutineParsedTypes(this, entry.Routine);
    };
    if (Rttis.Count() == 0) {
        ForOwnTail(Routines, this, 0, releaseRoutine);
        ForOwnTail(StaticRoutines, this, 0, releaseRoutine);
        return;
    }
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = this;
    cursor.Index = Routines.Count();
    while (NextRoutine(cursor)) releaseRoutine(*static_cast<KRoutineEnvelop *>(cursor.Found));
}
