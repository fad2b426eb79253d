#include "semantics/AccessRules.h"

#include "engine/ScriptEngine.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "parser/Code.h"

namespace {
using C = KScriptClass;
using Lookup = KScriptLookup;

bool IsPrivate(int access) noexcept { return access == C::AccessPrivate; }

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

bool IsClassLike(const KScriptContext *context) noexcept {
    const int kind = context->ObjectKind;
    return kind == KindClass || kind == KindEnum || kind == KindEvent;
}

// The entry of `current`'s members that holds `entity` under `kind`: accessible or not. A class
// whose member index is not built yet is not asked: building it could restart the parent
// resolution that is under way for that very class.
bool HasAccessibleCopy(C &current, int kind, const C *entity) {
    if ((current.Flags & C::FlagParentsResolved) == 0) return false;
    const KScriptLexeme key = MemberNameKey(entity->Name);
    Lookup cursor;
    for (bool hit = FindMember(cursor, &current, key); hit; hit = FindNextMember(cursor, key)) {
        if (cursor.Kind != kind) continue;
        const NestedEntry copy = ReadNestedEntry(kind, cursor.Found);
        if (copy.entity == entity) return (copy.flags & C::EnvelopAccessible) != 0;
    }
    return false;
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

[[noreturn]] void DenyNested(KScriptEngine *engine, int kind, const NestedEntry &entry, const KScriptLexeme &name) {
    const bool closed = IsPrivate(entry.access);
    const UString text = entry.entity->GetText();
    UString error, info;
    switch (kind) {
    case KindNestedClass:
        error = UString(closed ? u"Закрытый" : u"Защищенный") + u" класс '" + text + u"' недоступен";
        info = UString(u"Класс '") + text + u"' объявлен " + (closed ? u"закрытым" : u"защищенным");
        break;
    case KindNestedEvent:
        error = UString(closed ? u"Закрытое" : u"Защищенное") + u" событие недоступно '" + text + u"'";
        info = UString(u"Событие объявлено ") + (closed ? u"закрытым '" : u"защищенным '") + text + u"'";
        break;
    default:
        error = UString(closed ? u"Закрытое" : u"Защищенное") + u" перечисление недоступно '" + text + u"'";
        info = UString(u"Перечисление объявлено ") + (closed ? u"закрытым '" : u"защищенным '") + text + u"'";
        break;
    }
    engine->Code->StoreError(error, name);
    engine->Code->StoreInfo(info, entry.entity->Range());
    KCode::ThrowParseError();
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

// The accessible flag has the value 1 in fields and properties alike.
bool IsAccessible(const MemberView &member) noexcept { return (member.flags & C::FieldAccessible) != 0; }
bool IsProperty(const MemberView &member) noexcept { return member.kind == KindProperty; }

UString MemberText(const MemberView &member) {
    return IsProperty(member) ? PropertyText(*static_cast<C::KProperty *>(member.record))
                              : FieldText(*static_cast<C::KField *>(member.record));
}

// The copies `current` holds of a member: entries of its name, kind and declaring class, in the
// order of the member lookup. Only the first two matter.
struct Copies {
    void *first = nullptr;
    void *second = nullptr;
};

Copies FindCopies(C &current, const MemberView &member) {
    Copies copies;
    const KScriptLexeme key = MemberNameKey(*member.name);
    Lookup cursor;
    for (bool hit = FindMember(cursor, &current, key); hit; hit = FindNextMember(cursor, key)) {
        if (cursor.Kind != member.kind || ViewMember(cursor.Kind, cursor.Found).declaring != member.declaring)
            continue;
        if (copies.first == nullptr) {
            copies.first = cursor.Found;
        } else {
            copies.second = cursor.Found;
            break;
        }
    }
    return copies;
}

[[noreturn]] void ReportAmbiguousCopies(KScriptEngine *engine, const MemberView &first, void *second,
                                        const KScriptLexeme &name) {
    const UString text = UString(u"Неоднозначность выбора между членами класса '") + MemberText(first) + u"' и '" +
                         MemberText(ViewMember(first.kind, second)) + u"'";
    engine->Code->ReportErrorAt(text, name);
}

[[noreturn]] void DenyMember(KScriptEngine *engine, const MemberView &member, const KScriptLexeme &name) {
    const bool closed = IsPrivate(member.access);
    const UString text = MemberText(member);
    UString error, info;
    if (IsProperty(member)) {
        error = UString(closed ? u"Закрытое" : u"Защищенное") + u" свойство класса недоступно '" + text + u"'";
        info = UString(u"Свойство класса объявлено ") + (closed ? u"закрытым '" : u"защищенным '") + text + u"'";
    } else {
        error = UString(closed ? u"Закрытое" : u"Защищенное") + u" поле '" + text + u"' класса недоступно";
        info = UString(u"Поле класса объявлено ") + (closed ? u"закрытым '" : u"защищенным '") + text + u"'";
    }
    engine->Code->StoreError(error, name);
    engine->Code->StoreInfo(info, member.position);
    KCode::ThrowParseError();
}

// Mode 3, an instance member: inside its lookup class by its own flag, elsewhere only through the
// copy the current class holds, which then stands in the result.
bool InstanceMemberFromOperand(KScriptEngine *engine, KScriptLookup &lookup, MemberView &member, C *scope, C *current,
                               const KScriptLexeme &name) {
    if (current == scope) return IsAccessible(member);
    const Copies copies = current != nullptr ? FindCopies(*current, member) : Copies{};
    if (copies.first == nullptr) {
        const UString text = UString(IsProperty(member) ? u"Для обращения к члену класса свойству '"
                                                        : u"Для обращения к члену класса полю '") +
                             MemberText(member) + u"' необходим объект";
        engine->Code->ReportErrorAt(text, name);
    }
    member = ViewMember(member.kind, copies.first);
    lookup.Found = copies.first;
    if (copies.second != nullptr) ReportAmbiguousCopies(engine, member, copies.second, name);
    return IsAccessible(member);
}

// Mode 3, a static member: public ones everywhere, else by the flag of the copy the current class
// holds; the record found stays in the result.
bool StaticMemberFromOperand(KScriptEngine *engine, const MemberView &member, C *scope, C *current,
                             const KScriptLexeme &name) {
    if (member.access == C::AccessPublic) return true;
    if (current == scope) return IsAccessible(member);
    const Copies copies = current != nullptr ? FindCopies(*current, member) : Copies{};
    if (copies.first == nullptr) return false;
    if (copies.second != nullptr) ReportAmbiguousCopies(engine, member, copies.second, name);
    return IsAccessible(ViewMember(member.kind, copies.first));
}

// Mode 4, an instance member on a value: a value of the current class or of a class derived from
// it is seen as the current class sees its own members, where it holds a copy of the member;
// everything else only when public.
bool InstanceMemberOnValue(const MemberView &member, C *scope, C *current) {
    if (current != nullptr && (scope == current || scope->InheritsFrom(current))) {
        const Copies copies = FindCopies(*current, member);
        if (copies.first != nullptr) return IsAccessible(ViewMember(member.kind, copies.first));
    }
    return member.access == C::AccessPublic;
}

[[noreturn]] void ReportStaticThroughValue(KScriptEngine *engine, const MemberView &member, const KScriptLexeme &name) {
    const UString text =
        UString(IsProperty(member) ? u"Нельзя обратиться к статическому свойству класса через экземпляр, "
                                     u"для обращения используйте синтаксис '"
                                   : u"Нельзя обратиться к статическому полю класса через экземпляр, "
                                     u"для обращения используйте синтаксис '") +
        MemberText(member) + u"'";
    engine->Code->ReportErrorAt(text, name);
}
}  // namespace

void CheckNestedEntityAccess(KScriptEngine *engine, const KScriptLookup &lookup, KScriptClass *scope,
                             KScriptNamed *current, const KScriptLexeme &name) {
    const NestedEntry entry = ReadNestedEntry(lookup.Kind, lookup.Found);
    if (entry.access == C::AccessPublic) return;
    if (!MayUseNested(lookup.Kind, entry, scope, current)) DenyNested(engine, lookup.Kind, entry, name);
}

void ApplyMemberAccessRules(KScriptEngine *engine, int mode, KScriptLookup &lookup, KScriptClass *scope,
                            KScriptNamed *current, const KScriptLexeme &name) {
    MemberView member = ViewMember(lookup.Kind, lookup.Found);
    C *currentClass = current != nullptr && IsClassLike(current) ? static_cast<C *>(current) : nullptr;
    bool allowed;
    if (mode == 4) {
        if (member.isStatic) ReportStaticThroughValue(engine, member, name);
        allowed = InstanceMemberOnValue(member, scope, currentClass);
    } else if (member.isStatic) {
        allowed = StaticMemberFromOperand(engine, member, scope, currentClass, name);
    } else {
        allowed = InstanceMemberFromOperand(engine, lookup, member, scope, currentClass, name);
    }
    if (!allowed) DenyMember(engine, member, name);
}
