// Instances of generic classes: each is a class of its own, made by copying the generic's member
// lists. The copy owns its nested-class copies, event copies and cloned routines and accessors;
// it shares with the generic the enums, the field and property names, the field initialisers and
// every parsed type, and the records say so (an enum's owner and a field's name owner stay the
// generic), so that each shared object is deleted once, by the generic.
#include <memory>

#include "base/Diagnostics.h"
#include "model/ModelErrorTexts.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptEvent.h"

namespace {
using C = KScriptClass;

// Makes `target` a copy of `source` with exactly its number of fresh entries and fills each one.
// When a fill fails, the entries filled so far, and the one being filled, stay for the class
// destructor (every fill records its declaring class before it makes anything the class deletes);
// the fresh entries after them go.
template <class List, class Fill> void CopyList(List &target, const List &source, Fill fill) {
    const int n = source.Count();
    if (n == 0) return;
    target.SetCount(n);
    int i = 0;
    try {
        for (; i < n; ++i) fill(target.Items()[i], source.Items()[i]);
    } catch (...) {
        target.SetCount(i + 1);
        throw;
    }
}

template <class Envelop> void CopyAccess(Envelop &target, const Envelop &source) {
    target.Access = source.Access;
    target.Flags = source.Flags;
}

void CopyRoutineEnvelop(C::KRoutineEnvelop &target, const C::KRoutineEnvelop &source, C *owner) {
    target.PartOffset = source.PartOffset;
    CopyAccess(target, source);
    target.Routine = CloneRoutine(source.Routine, owner);
}

KScriptObjRoutine *CloneIfPresent(const KScriptObjRoutine *routine, C *owner) {
    return routine != nullptr ? CloneRoutine(routine, owner) : nullptr;
}

// The copy has a declaration of its own, whose type the instance resolves for itself, and a holder
// of its own, so that what pass 2 stores for one instance never reaches another; the holder starts
// with the generic's parsed initialiser and remembers it as shared.
void CopyField(C::KField &target, const C::KField &source, C *owner) {
    target.Declaration->DeclaringClass = owner;
    CopyAccess(target, source);
    const C::KFieldDeclaration &from = *source.Declaration;
    C::KFieldDeclaration &to = *target.Declaration;
    to.Type = from.Type;
    to.NameOwner = from.NameOwner;
    to.Name = from.Name;
    if (from.Initializer == nullptr || from.Initializer->Get() == nullptr) return;
    to.Initializer = new KObjectPtrOwner<KScriptObj *>(from.Initializer->Get());
    to.SharedInitializer = from.Initializer->Get();
}

void CopyRtti(C::KRtti &target, const C::KRtti &source, C *owner) {
    target.Position = source.Position;
    target.OwningClass = owner;
    target.Parent = source.Parent;
    target.Direct = source.Direct;
    target.VirtualRoutines.OwnCount = source.VirtualRoutines.OwnCount;
    using Slot = C::KRtti::KVirtualRoutineEnvelop;
    CopyList(target.VirtualRoutines, source.VirtualRoutines, [owner](Slot &to, const Slot &from) {
        to.OverridePartOffset = from.OverridePartOffset;
        to.OverridingRoutine = from.OverridingRoutine;
        CopyRoutineEnvelop(to, from, owner);
    });
}

// An entry of an events list holds a KScriptEvent (or null while the parser is still making it).
const KScriptEvent &AsEvent(const C *event) {
    const auto *typed = dynamic_cast<const KScriptEvent *>(event);
    if (typed == nullptr) throw EKUnexpectedExecutionPoint();
    return *typed;
}

// The first generic among the classes nested in `type`, at any depth, or null.
const C *FindNestedGeneric(const C &type) {
    for (const C::KClassEnvelop &entry : type.Classes) {
        if (entry.Class == nullptr) continue;
        if (entry.Class->IsGeneric()) return entry.Class;
        if (const C *deeper = FindNestedGeneric(*entry.Class)) return deeper;
    }
    return nullptr;
}
}  // namespace

KScriptClass::KScriptClass(KCopyTag, int kind, const KScriptLexeme &range, KScriptNamed *scope, UString name)
    : KScriptDataType(kind, range, scope, static_cast<UString &&>(name), 0), Serial(-1) {}

// Each instance would copy a nested generic as a class with an origin and no arguments, which can
// neither be named with arguments nor completed: such a generic is refused where it is declared.
KScriptClass *KScriptClass::ConstructInstance(KScriptClass *source, KScriptNamed *scope, KDiagnostics &diagnostics) {
    if (const KScriptClass *nested = FindNestedGeneric(*source))
        diagnostics.ReportErrorAt(FillText(NestedGenericClass, nested->GetText(), source->GetText()), nested->Range());
    return CopyForInstance(*source, scope);
}

KScriptClass *KScriptClass::CopyForInstance(const KScriptClass &source, KScriptNamed *scope) {
    std::unique_ptr<KScriptClass> copy(new KScriptClass(KCopyTag{}, KindClass, source.Range(), scope,
                                                        LexemeText(source.Range())));
    CopyFlags(*copy, source);
    copy->TemplateOrigin = const_cast<KScriptClass *>(&source);
    copy->CopyMemberLists(source);
    copy->Serial = NextSerial++;
    return copy.release();
}

void KScriptClass::CopyMemberLists(const KScriptClass &source) {
    CopyList(Classes, source.Classes, [this](KClassEnvelop &to, const KClassEnvelop &from) {
        to.DeclaringClass = this;
        CopyAccess(to, from);
        if (from.Class != nullptr) to.Class = CopyForInstance(*from.Class, this);
    });
    CopyList(Events, source.Events, [this](KEventEnvelop &to, const KEventEnvelop &from) {
        to.DeclaringClass = this;
        CopyAccess(to, from);
        if (from.Event != nullptr) to.Event = KScriptEvent::ConstructInstance(AsEvent(from.Event), this);
    });
    CopyList(Enums, source.Enums, [this](KEnumEnvelop &to, const KEnumEnvelop &from) {
        to.Enum = from.Enum;
        to.HolderClass = this;
        to.OwnerClass = from.OwnerClass;
        CopyAccess(to, from);
    });
    CopyList(Fields, source.Fields, [this](KField &to, const KField &from) { CopyField(to, from, this); });
    CopyList(StaticFields, source.StaticFields, [this](KField &to, const KField &from) { CopyField(to, from, this); });
    CopyList(Properties, source.Properties, [this](KProperty &to, const KProperty &from) {
        to.Declaration->DeclaringClass = this;
        to.PartOffset = from.PartOffset;
        CopyAccess(to, from);
        const KPropertyDeclaration &declared = *from.Declaration;
        KPropertyDeclaration &own = *to.Declaration;
        own.Type = declared.Type;
        own.NameOwner = declared.NameOwner;
        own.Name = declared.Name;
        own.Read = CloneIfPresent(declared.Read, this);
        own.Write = CloneIfPresent(declared.Write, this);
    });
    CopyList(Indexers, source.Indexers, [this](KIndexer &to, const KIndexer &from) {
        to.DeclaringClass = this;
        to.PartOffset = from.PartOffset;
        to.ValueType = from.ValueType;
        CopyAccess(to, from);
        to.Read = CloneIfPresent(from.Read, this);
        to.Write = CloneIfPresent(from.Write, this);
    });
    auto copyRoutine = [this](KRoutineEnvelop &to, const KRoutineEnvelop &from) { CopyRoutineEnvelop(to, from, this); };
    CopyList(Routines, source.Routines, copyRoutine);
    CopyList(StaticRoutines, source.StaticRoutines, copyRoutine);
    CopyList(Rttis, source.Rttis, [this](KRtti &to, const KRtti &from) { CopyRtti(to, from, this); });
}

void KScriptClass::ConstructEventCopy(const KScriptClass &source) {
    CopyList(Rttis, source.Rttis, [this](KRtti &to, const KRtti &from) { CopyRtti(to, from, this); });
    Serial = NextSerial++;
}

