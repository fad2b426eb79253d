/*
 * Decides whether the member that lookup has selected may be used from the class being compiled,
 * and adjusts the selection for the call. CheckSelectedMember branches on the kind of member and
 * on the access mode, and the predicates answer from the member's own entry or from the entry the
 * context class holds for the same routine. A refusal stores an error at the use and a note at the
 * declaration, then throws. The cursor is both input and output: its entry may be replaced by the
 * context's, and a virtual method may become a plain one.
 */
#include "codegen/operators/SelectedMemberChecks.h"

#include "codegen/operators/MemberSelection.h"
#include "core/Kexceptions.h"
#include "engine/ScriptEngine.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "parser/Code.h"

namespace {
using C = KScriptClass;
using L = KScriptLookup;

// Access is judged by this flag of an entry; the separate Access field gives the declared level,
// which serves the shortcut for public members and the wording of refusals.
bool IsAccessible(const C::KRoutineEnvelop &entry) noexcept { return (entry.Flags & C::EnvelopAccessible) != 0; }
bool IsConstructor(const KScriptObjRoutine &routine) noexcept {
    return (routine.Flags & KScriptObjRoutine::FlagConstructor) != 0;
}

// The entries `context` holds of the kind `kind` for `routine`: the first two in lookup order.
struct ContextEntries {
    // `second` is set only when `first` is, so a non-null `second` means the context holds the
    // routine more than once.
    C::KRoutineEnvelop *first = nullptr;
    C::KRoutineEnvelop *second = nullptr;
};

// Walks all members of the routine's name and keeps those with the same kind and the very same
// routine, so overloads sharing the name are passed over. A null context yields two null pointers.
ContextEntries FindContextEntries(C *context, int kind, const KScriptObjRoutine *routine) {
    ContextEntries entries;
    if (context == nullptr) return entries;
    const KScriptLexeme key = MemberNameKey(routine->Name);
    L lookup;
    for (bool hit = FindMember(lookup, context, key); hit; hit = FindNextMember(lookup, key)) {
        if (lookup.Kind != kind || SelectedRoutineEntry(lookup).Routine != routine) continue;
        if (entries.first == nullptr) {
            entries.first = &SelectedRoutineEntry(lookup);
        } else {
            // Two entries are enough to prove an ambiguity, so a third would change nothing and
            // the walk ends.
            entries.second = &SelectedRoutineEntry(lookup);
            break;
        }
    }
    return entries;
}

// A null context gives false, which lets callers use the context's members once this returns true.
bool IsDerivedOrSame(const C *searched, const C *context) {
    return context != nullptr && (searched == context || searched->InheritsFrom(context));
}

UString Signature(const C::KRoutineEnvelop &entry, bool withParameters) {
    return RoutineSignatureText(*entry.Routine, withParameters);
}

// Both entries must be set, since each signature is read without a test.
[[noreturn]] void ReportHeldTwice(KScriptEngine *engine, int kind, const ContextEntries &entries,
                                  const KScriptLexeme &name) {
    // Each phrase ends with an opening quote that the text after the first signature closes.
    const char16_t *what = kind == KindVirtualMethod  ? u"виртуальными методами '"
                           : kind == KindStaticMethod ? u"статическими методами '"
                                                      : u"методами '";
    engine->Code->ReportErrorAt(UString(u"Неоднозначность выбора между членами класса ") + what +
                                    Signature(*entries.first, true) + u"' и '" + Signature(*entries.second, true) +
                                    u"'",
                                name);
}

// Stores two messages before throwing. For a private virtual method they read "Закрытый
// виртуальный метод класса недоступен" at the use and "Виртуальный метод класса объявлен закрытым"
// at the declaration. Any access level other than private is worded as protected.
[[noreturn]] void DenyRoutine(KScriptEngine *engine, int kind, const C::KRoutineEnvelop &entry,
                              const KScriptLexeme &name) {
    const bool closed = entry.Access == C::AccessPrivate;
    const bool constructor = IsConstructor(*entry.Routine);
    const UString text = RoutineEnvelopText(entry);
    const char16_t *modifier = kind == KindVirtualMethod  ? u"виртуальный "
                               : kind == KindStaticMethod ? u"статический "
                                                          : u"";
    const char16_t *what = constructor ? u"конструктор" : u"метод";
    engine->Code->StoreError(UString(closed ? u"Закрытый " : u"Защищенный ") + modifier + what +
                                 u" класса недоступен '" + text + u"'",
                             name);
    const char16_t *declared = kind == KindVirtualMethod  ? u"Виртуальный "
                               : kind == KindStaticMethod ? u"Статический "
                                                          : u"";
    // For a plain method `declared` is empty and the sentence would start with the lower-case
    // "метод", hence the capitalization.
    engine->Code->StoreInfo(CapitalizeFirst(UString(declared) + what + u" класса объявлен " +
                                            (closed ? u"закрытым '" : u"защищенным '") + text + u"'"),
                            entry.Routine->Range());
    // Storing a message does not end the function, so this throw is what keeps the promise not to
    // return.
    KCode::ThrowParseError();
}

// The error is placed at the whole call range, because an indexer is used without a name to point
// at.
[[noreturn]] void DenyIndexer(KScriptEngine *engine, const C::KIndexer &indexer, const KScriptLexeme &callRange) {
    const bool closed = indexer.Access == C::AccessPrivate;
    const UString text = IndexerText(indexer);
    engine->Code->StoreError(
        UString(closed ? u"Закрытый" : u"Защищенный") + u" индексатор класса недоступен '" + text + u"'", callRange);
    engine->Code->StoreInfo(UString(u"Индексатор класса объявлен ") + (closed ? u"закрытым '" : u"защищенным '") +
                                text + u"'",
                            indexer.Position);
    KCode::ThrowParseError();
}

// An indexer used on a value of the context class or of a class derived from it is judged by the
// context class's own entry for the same accessors; without such an entry, as everywhere else,
// only a public one is accessible.
bool IndexerAccessible(C *context, const L &cursor) {
    const C::KIndexer &indexer = cursor.Class->Indexers[cursor.Index];
    if (IsDerivedOrSame(cursor.Class, context)) {
        // The search runs from the last entry to the first, so of several entries with the same
        // accessor the last one decides.
        for (int i = context->Indexers.Count() - 1; i >= 0; --i) {
            const C::KIndexer &entry = context->Indexers[i];
            // The read accessor identifies the indexer; the write accessor is compared only when
            // there is no read accessor, as in a write-only indexer.
            const bool same = indexer.Read != nullptr ? entry.Read == indexer.Read : entry.Write == indexer.Write;
            if (same) return (entry.Flags & C::EnvelopAccessible) != 0;
        }
    }
    return indexer.Access == C::AccessPublic;
}

// Outside the constructor's own class, a non-public one needs an accessible entry in the context.
// A private constructor used from an unrelated class finds no entry there and is refused. A second
// entry is not treated as an ambiguity here.
bool ConstructorAccessible(C *context, const L &cursor) {
    const C::KRoutineEnvelop &entry = SelectedRoutineEntry(cursor);
    if (entry.Access == C::AccessPublic) return true;
    if (cursor.Class == context) return IsAccessible(entry);
    const ContextEntries held = FindContextEntries(context, cursor.Kind, entry.Routine);
    return held.first != nullptr && IsAccessible(*held.first);
}

// A method named without an object: in its own class by its own flag, elsewhere through the entry
// the context class holds for it, which then stands in the cursor and is called directly.
bool MethodWithoutObjectAccessible(KScriptEngine *engine, C *context, L &cursor, bool &direct,
                                   const KScriptLexeme &name) {
    C::KRoutineEnvelop &entry = SelectedRoutineEntry(cursor);
    if (cursor.Class == context) {
        // Inside its own class a method is called directly only when it was named through a type;
        // otherwise a virtual method stays virtual.
        if (cursor.ThroughType != 0) direct = true;
        return IsAccessible(entry);
    }
    // The errors reported below do not return, so past them exactly one entry is held and `first`
    // can be used without a test.
    const ContextEntries held = FindContextEntries(context, cursor.Kind, entry.Routine);
    if (held.first == nullptr)
        engine->Code->ReportErrorAt(UString(u"Для обращения к члену класса ") +
                                        (cursor.Kind == KindVirtualMethod ? u"виртуальному " : u"") + u"методу '" +
                                        Signature(entry, true) + u"' необходим объект",
                                    name);
    if (held.second != nullptr) ReportHeldTwice(engine, cursor.Kind, held, name);
    // The caller reads the entry from the cursor again, so a refusal names the context's entry and
    // its access level, not those of the entry found first.
    cursor.Found = held.first;
    direct = true;
    return IsAccessible(*held.first);
}

// A method called on a value of the context class or of a class derived from it is judged by the
// entry the context class holds for it; without such an entry only a public one is accessible.
bool MethodOnValueAccessible(C *context, const L &cursor) {
    const C::KRoutineEnvelop &entry = SelectedRoutineEntry(cursor);
    if (IsDerivedOrSame(cursor.Class, context)) {
        // Only the first entry counts: with an object at hand, a routine held twice is not
        // reported as ambiguous.
        const ContextEntries held = FindContextEntries(context, cursor.Kind, entry.Routine);
        if (held.first != nullptr) return IsAccessible(*held.first);
    }
    return entry.Access == C::AccessPublic;
}

// A public method passes before the context is searched, so the ambiguity of a routine held twice
// is raised only for a non-public one. A context without an entry gives false, and the caller then
// reports the refusal.
bool StaticMethodAccessible(KScriptEngine *engine, C *context, const L &cursor, const KScriptLexeme &name) {
    const C::KRoutineEnvelop &entry = SelectedRoutineEntry(cursor);
    if (entry.Access == C::AccessPublic) return true;
    if (cursor.Class == context) return IsAccessible(entry);
    const ContextEntries held = FindContextEntries(context, cursor.Kind, entry.Routine);
    if (held.first == nullptr) return false;
    if (held.second != nullptr) ReportHeldTwice(engine, cursor.Kind, held, name);
    return IsAccessible(*held.first);
}
}  // namespace

// Mode 3 is a member named without an object, mode 4 one reached through a value. In other modes
// only indexers and constructors are checked for access. Returning normally means the member is
// accepted and the cursor is ready for the call.
void CheckSelectedMember(KScriptEngine *engine, int accessMode, KScriptClass *context, KScriptLookup &cursor,
                         const KScriptLexeme &name, const KScriptLexeme &callRange) {
    switch (cursor.Kind) {
    case KindIndexer:
        if (!IndexerAccessible(context, cursor)) DenyIndexer(engine, cursor.Class->Indexers[cursor.Index], callRange);
        return;
    case KindMethod:
    case KindVirtualMethod: {
        bool accessible = true;
        bool direct = false;
        // Constructors are tested ahead of the mode, so their rule holds in every mode.
        if (IsConstructor(*SelectedRoutineEntry(cursor).Routine)) {
            accessible = ConstructorAccessible(context, cursor);
        } else if (accessMode == 3) {
            accessible = MethodWithoutObjectAccessible(engine, context, cursor, direct, name);
        } else if (accessMode == 4) {
            accessible = MethodOnValueAccessible(context, cursor);
        }
        // A method selected in a value type is called directly, whichever way it was reached.
        if ((cursor.Class->Flags & C::FlagValueType) != 0) direct = true;
        if (!accessible) DenyRoutine(engine, cursor.Kind, SelectedRoutineEntry(cursor), name);
        // Changed only after the check above, so a refusal still calls the method virtual.
        if (direct && cursor.Kind == KindVirtualMethod) cursor.Kind = KindMethod;
        return;
    }
    case KindStaticMethod:
        // Use through an instance is an error even for an accessible static method, so it is
        // reported before access is considered, and the message shows the signature without
        // parameters as the form to write.
        if (accessMode == 4)
            engine->Code->ReportErrorAt(UString(u"Нельзя обратиться к статическому члену класса методу через "
                                                u"экземпляр, используйте синтаксис '") +
                                            Signature(SelectedRoutineEntry(cursor), false) + u"'",
                                        name);
        if (accessMode == 3 && !StaticMethodAccessible(engine, context, cursor, name))
            DenyRoutine(engine, cursor.Kind, SelectedRoutineEntry(cursor), name);
        return;
    default:
        return;  // operators and event invocations
    }
}
