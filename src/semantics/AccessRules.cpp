#include "semantics/AccessRules.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "semantics/AccessTexts.h"
#include "semantics/NameResolution.h"

namespace {
using C = KScriptClass;
using Lookup = KScriptLookup;

bool IsPrivate(int access) noexcept { return access == C::AccessPrivate; }

// The refusal of a use at `at`: the error there, the info at the member's declaration.
[[noreturn]] void DenyAccess(KScriptEngine *engine, KAccessSubject subject, int access, const UString &text,
                             const KScriptLexeme &at, const KScriptLexeme &declaredAt) {
    const bool closed = IsPrivate(access);
    engine->Diagnostics->StoreError(AccessDeniedText(subject, closed, text), at);
    engine->Diagnostics->StoreInfo(AccessDeclaredText(subject, closed, text), declaredAt);
    KDiagnostics::ThrowParseError();
}

// --- The copies a class holds ---

// The copies a class holds of one member: the entries of the member's name that the test accepts,
// the first two in the order of the member lookup.
struct HeldCopies {
    void *first = nullptr;
    void *second = nullptr;
};

template <class IsCopy> HeldCopies FindHeldCopies(C &holder, const UString &name, IsCopy isCopy) {
    HeldCopies copies;
    const KScriptLexeme key = MemberNameKey(name);
    Lookup cursor;
    for (bool hit = FindMember(cursor, &holder, key); hit; hit = FindNextMember(cursor, key)) {
        if (!isCopy(cursor)) continue;
        if (copies.first == nullptr) {
            copies.first = cursor.Found;
        } else {
            copies.second = cursor.Found;
            break;
        }
    }
    return copies;
}

// --- The rules shared by data members and routines ---

// A member as the shared rules judge it: the record found, its access level, and what the rules read
// of a record of it (the one found or a copy) and of the copies a class holds.
class AccessedMember {
public:
    AccessedMember(KAccessSubject subject, int access, void *record)
        : Subject(subject), Access(access), Record(record) {}
    virtual ~AccessedMember() = default;

    virtual bool IsAccessible(void *record) const = 0;
    virtual HeldCopies CopiesIn(C &holder) const = 0;
    // A record of the member as the texts of a missing object and of two copies name it.
    virtual UString NameText(void *record) const = 0;

    const KAccessSubject Subject;
    const int Access;
    void *const Record;
};

[[noreturn]] void ReportTwoCopies(KScriptEngine *engine, const AccessedMember &member, void *first, void *second,
                                  const KScriptLexeme &name) {
    engine->Diagnostics->ReportErrorAt(
        AmbiguousCopiesText(member.Subject, member.NameText(first), member.NameText(second)), name);
}

// An instance member named without an object: inside its class `scope` by its own flag; elsewhere
// only through the copy the current class holds, which then stands in `found`.
bool InstanceMemberWithoutObject(KScriptEngine *engine, const AccessedMember &member, C *scope, C *current,
                                 void *&found, const KScriptLexeme &name) {
    if (current == scope) return member.IsAccessible(member.Record);
    const HeldCopies copies = current != nullptr ? member.CopiesIn(*current) : HeldCopies{};
    if (copies.first == nullptr)
        engine->Diagnostics->ReportErrorAt(ObjectNeededText(member.Subject, member.NameText(member.Record)), name);
    found = copies.first;
    if (copies.second != nullptr) ReportTwoCopies(engine, member, copies.first, copies.second, name);
    return member.IsAccessible(copies.first);
}

// A static member named without an object, or a constructor: a public one everywhere; else inside
// its class `scope` by its own flag, elsewhere by the flag of the copy the current class holds (two
// copies are an error where `twoCopiesReported`). The record found stays.
bool MemberByOwnOrHeldCopy(KScriptEngine *engine, const AccessedMember &member, C *scope, C *current,
                           bool twoCopiesReported, const KScriptLexeme &name) {
    if (member.Access == C::AccessPublic) return true;
    if (current == scope) return member.IsAccessible(member.Record);
    const HeldCopies copies = current != nullptr ? member.CopiesIn(*current) : HeldCopies{};
    if (copies.first == nullptr) return false;
    if (twoCopiesReported && copies.second != nullptr)
        ReportTwoCopies(engine, member, member.Record, copies.second, name);
    return member.IsAccessible(copies.first);
}

// An instance member used on a value of class `scope`: a value of the current class or of a class
// derived from it is seen as the current class sees its own members, where it holds a copy of the
// member; everything else only when public.
bool InstanceMemberOnValue(const AccessedMember &member, C *scope, C *current) {
    if (current != nullptr && (scope == current || scope->InheritsFrom(current))) {
        const HeldCopies copies = member.CopiesIn(*current);
        if (copies.first != nullptr) return member.IsAccessible(copies.first);
    }
    return member.Access == C::AccessPublic;
}

// --- Nested classes, events and enums ---

// What the access test reads of a nested entry: the entity it holds, its level and flags.
struct NestedEntry {
    C *entity = nullptr;
    int access = 0;
    unsigned char flags = 0;
};

NestedEntry ReadNestedEntry(int kind, const void *found) {
    switch (kind) {
    case KindNestedClass: {
        const auto &entry = *static_cast<const C::KClassEnvelop *>(found);
        return {entry.Class, entry.Access, entry.Flags};
    }
    case KindNestedEvent: {
        const auto &entry = *static_cast<const C::KEventEnvelop *>(found);
        return {entry.Event, entry.Access, entry.Flags};
    }
    case KindNestedEnum: {
        const auto &entry = *static_cast<const C::KEnumEnvelop *>(found);
        return {entry.Enum, entry.Access, entry.Flags};
    }
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

KAccessSubject NestedSubject(int kind) {
    switch (kind) {
    case KindNestedClass:
        return KAccessSubject::NestedClass;
    case KindNestedEvent:
        return KAccessSubject::Event;
    default:
        return KAccessSubject::Enum;
    }
}

bool IsClassLike(const KScriptContext *context) noexcept {
    const int kind = context->ObjectKind;
    return kind == KindClass || kind == KindEnum || kind == KindEvent;
}

// Whether `current` holds `entity` under `kind` in an accessible entry. A class whose member index is
// not built yet is not asked: building it could restart the parent resolution that is under way for
// that very class.
bool HasAccessibleCopy(C &current, int kind, const C *entity) {
    if ((current.Flags & C::FlagParentsResolved) == 0) return false;
    const HeldCopies copies = FindHeldCopies(current, entity->Name, [&](const Lookup &cursor) {
        return cursor.Kind == kind && ReadNestedEntry(kind, cursor.Found).entity == entity;
    });
    return copies.first != nullptr && (ReadNestedEntry(kind, copies.first).flags & C::EnvelopAccessible) != 0;
}

bool IsEnclosedBy(const KScriptContext *inner, const KScriptContext *outer) noexcept {
    for (const KScriptContext *scope = inner; scope != nullptr; scope = scope->Scope)
        if (scope == outer) return true;
    return false;
}

bool MayUseNested(int kind, const NestedEntry &entry, C *scope, KScriptNamed *current) {
    if (!IsClassLike(current)) return false;
    if (current == scope) return (entry.flags & C::EnvelopAccessible) != 0;
    if (HasAccessibleCopy(*static_cast<C *>(current), kind, entry.entity)) return true;
    return IsEnclosedBy(current, scope);
}

// --- Fields and properties ---

// The parts of a field or property record the rules read.
struct MemberView {
    int kind = 0;
    void *record = nullptr;
    C *declaring = nullptr;
    const UString *name = nullptr;
    int access = 0;
    unsigned char flags = 0;
    bool isStatic = false;
    KScriptLexeme position = EmptyLexeme;
};

MemberView ViewMember(int kind, void *record) {
    MemberView view;
    view.kind = kind;
    view.record = record;
    if (kind == KindProperty) {
        const auto &property = *static_cast<C::KProperty *>(record);
        view.declaring = property.DeclaringClass();
        view.name = property.Declaration->Name;
        view.access = property.Access;
        view.flags = property.Flags;
        view.isStatic = (property.Flags & C::PropertyStatic) != 0;
        view.position = property.Declaration->Position;
    } else if (kind == KindField || kind == KindStaticField) {
        const auto &field = *static_cast<C::KField *>(record);
        view.declaring = field.DeclaringClass();
        view.name = field.Declaration->Name;
        view.access = field.Access;
        view.flags = field.Flags;
        view.isStatic = kind == KindStaticField;
        view.position = field.Declaration->Position;
    } else {
        throw EKUnexpectedExecutionPoint();
    }
    if (view.name == nullptr) throw EKUnexpectedExecutionPoint();
    return view;
}

bool IsProperty(const MemberView &member) noexcept { return member.kind == KindProperty; }

UString MemberText(const MemberView &member) {
    return IsProperty(member) ? PropertyText(*static_cast<C::KProperty *>(member.record))
                              : FieldText(*static_cast<C::KField *>(member.record));
}

// A field or property for the shared rules: its copies are the entries of its name, kind and
// declaring class.
class DataMember final : public AccessedMember {
public:
    explicit DataMember(const MemberView &view)
        : AccessedMember(IsProperty(view) ? KAccessSubject::Property : KAccessSubject::Field, view.access, view.record),
          view(view) {}

    // The accessible flag has the value 1 in fields and properties alike.
    bool IsAccessible(void *record) const override {
        return (ViewMember(view.kind, record).flags & C::FieldAccessible) != 0;
    }
    HeldCopies CopiesIn(C &holder) const override {
        return FindHeldCopies(holder, *view.name, [&](const Lookup &cursor) {
            return cursor.Kind == view.kind && ViewMember(cursor.Kind, cursor.Found).declaring == view.declaring;
        });
    }
    UString NameText(void *record) const override { return MemberText(ViewMember(view.kind, record)); }

private:
    MemberView view;
};

// --- Methods, constructors and indexers ---

C::KRoutineEnvelop &RoutineEntry(void *found) { return *static_cast<C::KRoutineEnvelop *>(found); }

bool IsConstructorRoutine(const KScriptObjRoutine &routine) noexcept {
    return (routine.Flags & KScriptObjRoutine::FlagConstructor) != 0;
}

// A method or constructor entry for the shared rules: its copies are the entries of its kind for
// the same routine.
class RoutineMember final : public AccessedMember {
public:
    RoutineMember(int kind, C::KRoutineEnvelop &entry)
        : AccessedMember(RoutineAccessSubject(kind, false), entry.Access, &entry), kind(kind), routine(entry.Routine) {}

    bool IsAccessible(void *record) const override {
        return (static_cast<const C::KRoutineEnvelop *>(record)->Flags & C::EnvelopAccessible) != 0;
    }
    HeldCopies CopiesIn(C &holder) const override {
        return FindHeldCopies(holder, routine->Name, [&](const Lookup &cursor) {
            return cursor.Kind == kind && RoutineEntry(cursor.Found).Routine == routine;
        });
    }
    UString NameText(void *record) const override {
        return RoutineSignatureText(*static_cast<const C::KRoutineEnvelop *>(record)->Routine, true);
    }

private:
    int kind;
    const KScriptObjRoutine *routine;
};

// An indexer for the shared rules: the copy a class holds is its last entry with the same accessors.
class IndexerMember final : public AccessedMember {
public:
    explicit IndexerMember(C::KIndexer &indexer)
        : AccessedMember(KAccessSubject::Indexer, indexer.Access, &indexer), indexer(indexer) {}

    bool IsAccessible(void *record) const override {
        return (static_cast<const C::KIndexer *>(record)->Flags & C::EnvelopAccessible) != 0;
    }
    HeldCopies CopiesIn(C &holder) const override {
        for (int i = holder.Indexers.Count() - 1; i >= 0; --i) {
            C::KIndexer &entry = holder.Indexers[i];
            if (indexer.Read != nullptr ? entry.Read == indexer.Read : entry.Write == indexer.Write) return {&entry};
        }
        return {};
    }
    UString NameText(void *record) const override { return IndexerText(*static_cast<const C::KIndexer *>(record)); }

private:
    const C::KIndexer &indexer;
};

[[noreturn]] void DenyRoutine(KScriptEngine *engine, int kind, const C::KRoutineEnvelop &entry,
                              const KScriptLexeme &name) {
    DenyAccess(engine, RoutineAccessSubject(kind, IsConstructorRoutine(*entry.Routine)), entry.Access,
               RoutineEnvelopText(entry), name, entry.Routine->Range());
}

// A static method: named after "." on a value it is an error; named without an object it follows the
// rule of static members.
void ApplyStaticMethodRules(KScriptEngine *engine, int mode, C *context, const Lookup &cursor,
                            const KScriptLexeme &name) {
    C::KRoutineEnvelop &entry = RoutineEntry(cursor.Found);
    const RoutineMember member(cursor.Kind, entry);
    if (mode == ResolveModeMember)
        engine->Diagnostics->ReportErrorAt(
            StaticThroughValueText(member.Subject, RoutineSignatureText(*entry.Routine, false)), name);
    if (mode == ResolveModeOperand && !MemberByOwnOrHeldCopy(engine, member, cursor.Class, context, true, name))
        DenyRoutine(engine, cursor.Kind, entry, name);
}
}  // namespace

void CheckNestedEntityAccess(KScriptEngine *engine, const KScriptLookup &lookup, KScriptClass *scope,
                             KScriptNamed *current, const KScriptLexeme &name) {
    const NestedEntry entry = ReadNestedEntry(lookup.Kind, lookup.Found);
    if (entry.access == C::AccessPublic) return;
    if (!MayUseNested(lookup.Kind, entry, scope, current))
        DenyAccess(engine, NestedSubject(lookup.Kind), entry.access, entry.entity->GetText(), name,
                   entry.entity->Range());
}

void ApplyMemberAccessRules(KScriptEngine *engine, int mode, KScriptLookup &lookup, KScriptClass *scope,
                            KScriptNamed *current, const KScriptLexeme &name) {
    MemberView view = ViewMember(lookup.Kind, lookup.Found);
    C *currentClass = current != nullptr && IsClassLike(current) ? static_cast<C *>(current) : nullptr;
    const DataMember member(view);
    bool allowed;
    if (mode == ResolveModeMember) {
        if (view.isStatic)
            engine->Diagnostics->ReportErrorAt(StaticThroughValueText(member.Subject, MemberText(view)), name);
        allowed = InstanceMemberOnValue(member, scope, currentClass);
    } else if (view.isStatic) {
        allowed = MemberByOwnOrHeldCopy(engine, member, scope, currentClass, true, name);
    } else {
        allowed = InstanceMemberWithoutObject(engine, member, scope, currentClass, lookup.Found, name);
        view = ViewMember(view.kind, lookup.Found);  // the copy held, when it stands in the result
    }
    if (!allowed) DenyAccess(engine, member.Subject, view.access, MemberText(view), name, view.position);
}

bool ApplyRoutineAccessRules(KScriptEngine *engine, int mode, KScriptClass *context, KScriptLookup &cursor,
                             const KScriptLexeme &name) {
    if (cursor.Kind == KindStaticMethod) {
        ApplyStaticMethodRules(engine, mode, context, cursor, name);
        return false;
    }
    const RoutineMember member(cursor.Kind, RoutineEntry(cursor.Found));
    bool allowed = true;
    bool direct = false;
    if (IsConstructorRoutine(*RoutineEntry(cursor.Found).Routine)) {
        allowed = MemberByOwnOrHeldCopy(engine, member, cursor.Class, context, false, name);
    } else if (mode == ResolveModeOperand) {
        allowed = InstanceMemberWithoutObject(engine, member, cursor.Class, context, cursor.Found, name);
        direct = cursor.Class != context || cursor.ThroughType != 0;
    } else if (mode == ResolveModeMember) {
        allowed = InstanceMemberOnValue(member, cursor.Class, context);
    }
    if (!allowed) DenyRoutine(engine, cursor.Kind, RoutineEntry(cursor.Found), name);
    return direct;
}

void CheckIndexerAccess(KScriptEngine *engine, KScriptClass *context, const KScriptLookup &cursor,
                        const KScriptLexeme &callRange) {
    C::KIndexer &indexer = cursor.Class->Indexers[cursor.Index];
    if (!InstanceMemberOnValue(IndexerMember(indexer), cursor.Class, context))
        DenyAccess(engine, KAccessSubject::Indexer, indexer.Access, IndexerText(indexer), callRange, indexer.Position);
}
