/*
 * Constructs classes, finds their destructor and steps through their own routines. The public ways
 * of making a class end in one constructor that adds RTTI row 0, which the later functions treat
 * as the class's own row. NextRoutine keeps its whole state in the lookup: it walks the plain,
 * virtual and static lists in that order, each from its end, and returns one routine per call.
 */
#include "model/ScriptClass.h"

#include <cstdint>

#include "model/Routine.h"
#include "model/ScriptLookup.h"

int KScriptClass::NextSerial = 0;

// A long inheritance chain holds a routine entry per (class, ancestor) pair for every routine and
// virtual slot, and a field copy for every field: each word counts.
static_assert(sizeof(KScriptClass::KRoutineEnvelop) == 24);
static_assert(sizeof(KScriptClass::KRtti::KVirtualRoutineEnvelop) == 32);
static_assert(sizeof(KScriptClass::KField) == 16);
static_assert(sizeof(KScriptClass::KProperty) == 16);

// The counter wraps instead of overflowing: after 2147483647 it hands out 1 again, so a mark is
// unique only within that many calls.
int32_t KScriptClass::NextMarkNumber() noexcept {
    static int32_t next = 0;
    next = next < INT32_MAX ? next + 1 : 1;  // 0 and -1 are marks of their own
    return next;
}

// The routine's owner, read here without a further call: the member index asks once per copy.
KScriptClass *KScriptClass::KRoutineEnvelop::DeclaringClass() const noexcept {
    return Routine != nullptr ? static_cast<KScriptClass *>(Routine->Scope) : nullptr;
}

// Classes and routines that outlive a reset keep their numbers, which new ones will then repeat.
void KScriptClass::ResetSerials() noexcept {
    NextSerial = 0;
    KScriptObjRoutine::NextSequence = 0;
}

KScriptClass::KScriptClass(int kind, const KScriptLexeme &range, KScriptNamed *scope, UString name, int serial,
                           int valueSize, bool valueFlag, KScriptClass *parent)
    : KScriptDataType(kind, range, scope, static_cast<UString &&>(name), valueSize), Serial(serial) {
    // This is an assignment, so further flags have to be added afterwards, as ConstructBuiltin
    // does with FlagNullType.
    if (valueFlag) Flags = FlagValueType | FlagSealed;
    // The row is added even when the parent is null, because GetDestructor and NextRoutine use
    // Rttis[0] without checking that it exists.
    KRtti row;
    row.Parent = parent;
    Rttis.Add(std::move(row));
}

// A generic gets serial -1 and leaves the counter alone: with NextSerial at 5, a generic followed
// by an ordinary class get -1 and 5.
KScriptClass::KScriptClass(const KScriptLexeme &nameRange, KScriptNamed *scope, bool structFlag, bool genericFlag)
    : KScriptClass(KindClass, nameRange, scope, LexemeText(nameRange), genericFlag ? -1 : NextSerial++, 0, structFlag,
                   nullptr) {}

KScriptClass::KScriptClass(int kind, const KScriptLexeme &nameRange, KScriptNamed *scope, KScriptClass *parent,
                           int valueSize, bool valueFlag)
    : KScriptClass(kind, nameRange, scope, LexemeText(nameRange), NextSerial++, valueSize, valueFlag, parent) {}

KScriptClass *KScriptClass::ConstructBuiltin(const char16_t *name, KScriptNamed *scope, KScriptClass *parent,
                                             int valueSize, bool valueFlag, bool nullFlag) {
    auto *type =
        new KScriptClass(KindClass, EmptyLexeme, scope, UString(name), NextSerial++, valueSize, valueFlag, parent);
    if (nullFlag) type->Flags |= FlagNullType;
    // The caller gets either a class its scope has accepted or an exception. The serial of a
    // failed class stays used.
    try {
        scope->AddChild(type);
    } catch (...) {
        delete type;
        throw;
    }
    return type;
}

KScriptClass *KScriptClass::ConstructBuiltinReference(const char16_t *name, KScriptNamed *scope, KScriptClass *parent) {
    return ConstructBuiltin(name, scope, parent, 0, false, false);
}

// Unlike ConstructBuiltin, this does not add the class to its scope.
KScriptClass *KScriptClass::ConstructWithKind(int kind, const KScriptLexeme &nameRange, KScriptNamed *scope,
                                              KScriptClass *parent, int valueSize, bool valueFlag) {
    return new KScriptClass(kind, nameRange, scope, parent, valueSize, valueFlag);
}

UString KScriptClass::GetText() const {
    const KScriptClass *innermost = this;
    int levels = 0;
    // Each Pointee step is one star: a pointer to a pointer to T takes two steps and gives "T**".
    for (; innermost->Pointee != nullptr; innermost = innermost->Pointee) ++levels;
    UString text = innermost->KScriptNamed::GetText();
    for (int i = 0; i < levels; ++i) text += UString(u"*");
    return text;
}

KScriptObjRoutine *KScriptClass::GetDestructor() const {
    const KRtti::KVirtualRoutines &table = Rttis[0].VirtualRoutines;
    if (table.Count() == 0) return nullptr;
    KScriptObjRoutine *routine = table.Items()[0].Routine;
    if (routine == nullptr) return nullptr;
    // Slot 0 can hold an ordinary virtual routine, so the name decides: "~Foo" is returned, "Draw"
    // gives null.
    return routine->Name[0] == u'~' ? routine : nullptr;
}

// The same test for callers that cannot take an exception: a missing row, an empty table, a null
// routine and an empty name are each checked first and give null.
KScriptObjRoutine *KScriptClass::DestructorInSlot0() const noexcept {
    if (Rttis.Count() == 0) return nullptr;
    const KRtti::KVirtualRoutines &table = Rttis.Items()[0].VirtualRoutines;
    if (table.Count() == 0) return nullptr;
    KScriptObjRoutine *routine = table.Items()[0].Routine;
    if (routine == nullptr || routine->Name.IsEmpty()) return nullptr;
    return routine->Name.c_str()[0] == u'~' ? routine : nullptr;
}

namespace {
// Moves the cursor to the next own entry of a list walked from its end, or reports the end.
template <class List> bool TakeOwnEntry(KScriptLookup &lookup, List &list) {
    if (lookup.Index < 0) return false;
    auto &entry = list.Items()[lookup.Index];
    // The walk relies on a class's own entries standing together at the end of the list. With two
    // inherited entries followed by two own ones, it takes indexes 3 and 2 and stops at 1.
    if (!entry.IsOwnOf(lookup.Class)) return false;
    lookup.Found = &entry;
    return true;
}
}  // namespace

bool NextRoutine(KScriptLookup &lookup) {
    KScriptClass &type = *lookup.Class;
    // The index drops before it is used, so a walk starts with Index one above the first entry to
    // try, such as the list's count.
    --lookup.Index;
    switch (lookup.Kind) {
    case KindMethod:
        if (TakeOwnEntry(lookup, type.Routines)) return true;
        lookup.Kind = KindVirtualMethod;
        // The fall-through skips the decrement above, so the index is set to the last entry
        // itself.
        lookup.Index = type.Rttis[0].VirtualRoutines.Count() - 1;
        [[fallthrough]];
    case KindVirtualMethod: {
        if (lookup.Index >= 0) {
            KScriptClass::KRtti::KVirtualRoutines &table = type.Rttis[0].VirtualRoutines;
            // Slot 0 is reported whether or not it is the class's own. In a table of five whose
            // own entries are 3 and 4, the calls yield 4, 3 and 0; the next call arrives with -1
            // and goes on to the static routines.
            if (lookup.Index >= 1 && TakeOwnEntry(lookup, table)) return true;
            lookup.Index = 0;
            lookup.Found = &table.Items()[0];
            return true;
        }
        lookup.Kind = KindStaticMethod;
        lookup.Index = type.StaticRoutines.Count() - 1;
        [[fallthrough]];
    }
    case KindStaticMethod:
        if (TakeOwnEntry(lookup, type.StaticRoutines)) return true;
        // The walk is over: a further call with this lookup would reach the default case and
        // throw.
        lookup.Kind = KindNone;
        return false;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}
