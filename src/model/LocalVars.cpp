#include "model/LocalVars.h"

#include "base/Diagnostics.h"
#include "core/Localization.h"
#include "model/NameIndex.h"
#include "model/NameText.h"
#include "model/Routine.h"
#include "model/ScriptLookup.h"
#include "model/Statements.h"

using KLocalVar = KScriptLocalVars::KLocalVar;

namespace {
std::u16string_view NameOf(const KLocalVar &entry) noexcept { return NameText(*entry.Name); }

// A parameter or local-variable list as its name index reads it.
struct KLocalNames : KFollowedList<KScriptLocalVars::KLocalVars> {
    template <class Visit> bool NamesOf(int position, Visit visit) const {
        const KLocalVar &entry = list.Items()[position];
        if (entry.Name == nullptr) return false;
        visit(NameOf(entry));
        return true;
    }
};
}  // namespace

KScriptLocalVars::KLocalVars::~KLocalVars() {
    if (!OwnsNames) return;
    for (KLocalVar &entry : *this) delete entry.Name;
}

KScriptLocalVars::KScriptLocalVars() noexcept = default;
KScriptLocalVars::~KScriptLocalVars() = default;

int KScriptLocalVars::FirstNamedAtOrAfter(std::u16string_view name, int from) const {
    if (!List) return -1;
    if (!index) index = std::make_unique<KNameIndex>();
    return index->FirstAtOrAfter(KLocalNames{{*List}}, name, from);
}

const KNameIndex *KScriptLocalVars::NameIndex() const noexcept { return index.get(); }

KLocalVar &KScriptLocalVars::At(int i) {
    if (!List) KListDetail::ThrowIndexError(i, 0);
    return (*List)[i];
}

const KLocalVar &KScriptLocalVars::At(int i) const {
    if (!List) KListDetail::ThrowIndexError(i, 0);
    return (*List)[i];
}

KScriptLocalVars::KLocalVars &KScriptLocalVars::Ensure() {
    if (!List) List = std::make_unique<KLocalVars>(true);
    return *List;
}

bool KScriptObjRoutineParameters::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    if (Count() == 0) {
        lookup.Kind = KindNone;
        return false;
    }
    KLocalVar *entry = FindParameterByLexeme(*this, name, 0, Count());
    lookup.Found = entry;
    if (entry == nullptr) {
        lookup.Kind = KindNone;
        return false;
    }
    lookup.Kind = KindLocal;
    lookup.Index = 0;
    return true;
}

KScriptObjRoutineParametersAuto::~KScriptObjRoutineParametersAuto() { ReleaseParameterTypes(*this); }

int ImplicitParameterCount(const KScriptLocalVars &parameters) noexcept {
    const int count = parameters.Count();
    if (count == 0) return 0;
    const KLocalVar *entries = parameters.List->Items();
    if (entries[0].Modifier == KScriptLocalVars::ModifierResult)
        return count > 1 && entries[1].Modifier == KScriptLocalVars::ModifierThis ? 2 : 1;
    return entries[0].Modifier == KScriptLocalVars::ModifierThis ? 1 : 0;
}

KLocalVar *AddLocalVariable(KScriptLocalVars &locals, KScriptObj *type, const KScriptLexeme &name, KScriptObj *owner) {
    KScriptLocalVars::KLocalVars &list = locals.Ensure();
    KLocalVar entry{name, 0, type, owner, new UString(LexemeText(name)), KScriptLocalVars::ModifierNone, list.Count()};
    try {
        return list.Add(entry);
    } catch (...) {
        delete entry.Name;
        throw;
    }
}

void PrepareBlockForLocal(KScriptObjBlock &block) {
    if (block.LocalCount++ == 0) block.FirstLocal = block.Locals->Count();
    block.LastLocal = block.Locals->Count();
}

namespace {
// The first entry among [first, first + count) named `name`, or null. A range inside the list is
// answered by the list; one that reaches past its end is walked, which raises the list's index
// error unless the name comes first.
KLocalVar *FindNamedInRange(const KScriptLocalVars &list, std::u16string_view name, int first, int count) {
    auto &entries = const_cast<KScriptLocalVars &>(list);
    const auto walk = [&]() -> KLocalVar * {
        for (int i = first; i < first + count; ++i)
            if (NameOf(entries.At(i)) == name) return &entries.At(i);
        return nullptr;
    };
    if (first < 0 || count <= 0 || first + count > list.Count()) return walk();
    const auto indexed = [&]() -> KLocalVar * {
        const int position = list.FirstNamedAtOrAfter(name, first);
        return position >= 0 && position < first + count ? &entries.At(position) : nullptr;
    };
    return FromIndexOrWalk(list.Count(), indexed, walk);
}
}  // namespace

KLocalVar *FindParameterByLexeme(const KScriptLocalVars &list, const KScriptLexeme &name, int first, int count) {
    return FindNamedInRange(list, NameText(name), first, count);
}

KLocalVar *FindLocalVarByName(const KScriptLocalVars &list, const UString &name, int first, int count) {
    return FindNamedInRange(list, NameText(name), first, count);
}

bool IsSameParameterList(const KScriptObjRoutineParameters &a, const KScriptObjRoutine &b) {
    KSignatureItems x(a);
    KSignatureItems y(b);
    if (x.WithoutEntries() || y.WithoutEntries()) return x.WithoutEntries() && y.WithoutEntries();
    while (!x.Done() && !y.Done())
        if (x.Next() != y.Next()) return false;
    return x.Done() && y.Done();
}

bool FindModifierDifference(const KScriptObjRoutineParameters &a, const KScriptObjRoutine &b, KLocalVar **inA,
                            KLocalVar **inB) {
    if (a.Count() == 0) return false;
    int j = ImplicitParameterCount(b);
    // The lists may differ in length (a write accessor ends with its implicit value): only the
    // entries both have are compared.
    for (int i = ImplicitParameterCount(a); i < a.Count() && j < b.Count(); ++i, ++j) {
        KLocalVar &x = const_cast<KScriptObjRoutineParameters &>(a).At(i);
        KLocalVar &y = const_cast<KScriptObjRoutine &>(b).At(j);
        if (x.Modifier == y.Modifier) continue;
        *inA = &x;
        *inB = &y;
        return true;
    }
    return false;
}

bool IsSameRoutineSignature(const KScriptObjRoutine &a, const KScriptObjRoutine &b) {
    return SameText(a.Name, b.Name) && IsSameParameterList(a, b);
}

namespace {
// The local-variable list a cursor reads: the given routine's, else the block's own routine's.
const KScriptLocalVars &CursorLocals(const BlockLocalCursor &cursor) {
    return cursor.Routine != nullptr ? cursor.Routine->Locals : *cursor.Block->Locals;
}
}  // namespace

bool FirstBlockLocal(BlockLocalCursor &cursor, KScriptObjBlock *block, KScriptObjRoutine *routine) {
    if (block->LocalCount == 0) {
        cursor.Variable = nullptr;
        return false;
    }
    cursor.Block = block;
    cursor.Routine = routine;
    cursor.Index = block->FirstLocal;
    cursor.Variable = &const_cast<KScriptLocalVars &>(CursorLocals(cursor)).At(cursor.Index);
    cursor.Remaining = block->LocalCount - 1;
    return true;
}

// Every local of a block was counted in its LocalCount when it was added, so the walk stops after
// the last one instead of reading the locals of later blocks up to the end of the list.
bool NextBlockLocal(BlockLocalCursor &cursor) {
    for (;;) {
        ++cursor.Index;
        if (cursor.Remaining <= 0 || cursor.Index >= cursor.Block->Locals->Count()) {
            cursor.Variable = nullptr;
            return false;
        }
        KLocalVar &entry = const_cast<KScriptLocalVars &>(CursorLocals(cursor)).At(cursor.Index);
        if (entry.Owner == cursor.Block) {
            cursor.Variable = &entry;
            --cursor.Remaining;
            return true;
        }
    }
}

namespace {
// The first local of `block` named `name`, read as the walk FirstBlockLocal / NextBlockLocal reads
// them (from `routine`'s list or the block's own routine's, up to the length of the latter), or null.
// The entries of the name from the block's first local to its last are asked of the list read when
// that list is as long as the bound; otherwise the walk answers (and raises where it reads past
// the list).
KLocalVar *FindBlockLocal(KScriptObjBlock &block, KScriptObjRoutine *routine, std::u16string_view name) {
    if (!block.Locals->List || block.LocalCount == 0) return nullptr;
    KScriptLocalVars &read = routine != nullptr ? routine->Locals : *block.Locals;
    const int bound = block.Locals->Count();
    const auto walk = [&]() -> KLocalVar * {
        BlockLocalCursor cursor;
        for (bool more = FirstBlockLocal(cursor, &block, routine); more; more = NextBlockLocal(cursor))
            if (NameOf(*cursor.Variable) == name) return cursor.Variable;
        return nullptr;
    };
    if (read.Count() < bound) return walk();
    const auto indexed = [&]() -> KLocalVar * {
        const int last = block.LastLocal < bound ? block.LastLocal : bound - 1;
        for (int position = read.FirstNamedAtOrAfter(name, block.FirstLocal); position >= 0 && position <= last;
             position = read.FirstNamedAtOrAfter(name, position + 1))
            if (read.At(position).Owner == &block) return &read.At(position);
        return nullptr;
    };
    return FromIndexOrWalk(read.Count(), indexed, walk);
}
}  // namespace

bool KScriptObjBlock::FindLocal(const KScriptLexeme &name, KScriptObjRoutine *routine, KScriptLookup &lookup) {
    KLocalVar *found = FindBlockLocal(*this, routine, NameText(name));
    if (found == nullptr) {
        lookup.Kind = KindNone;
        return false;
    }
    lookup.Kind = KindLocal;
    lookup.Index = 0;
    lookup.Found = found;
    return true;
}

namespace {
// Stores the error at `entry` and the note at `earlier`, then ends the compile.
[[noreturn]] void ReportDuplicate(KDiagnostics &diagnostics, const UString &error, const KScriptLexeme &at,
                                  const UString &info, const KScriptLexeme &earlier) {
    diagnostics.StoreError(error, at);
    diagnostics.StoreInfo(info, earlier);
    KDiagnostics::ThrowParseError();
}
}  // namespace

void CheckDuplicateParameter(const KScriptLocalVars &parameters, const KLocalVar *entry, KDiagnostics &diagnostics) {
    const KLocalVar *earlier = FindLocalVarByName(parameters, *entry->Name, 0, parameters.Count());
    if (earlier == nullptr || earlier == entry) return;
    ReportDuplicate(diagnostics, InternationalMessage(MessageDuplicateParameter, *entry->Name), entry->Range,
                    InternationalMessage(MessagePreviousDeclaration, UString(u"параметр"), *entry->Name),
                    earlier->Range);
}

void CheckDuplicateLocal(KScriptObjBlock &block, const KLocalVar *entry, KDiagnostics &diagnostics) {
    const KLocalVar *earlier = FindBlockLocal(block, nullptr, NameOf(*entry));
    if (earlier == nullptr || earlier == entry) return;
    ReportDuplicate(diagnostics, InternationalMessage(MessageDuplicateVariable, *entry->Name), entry->Range,
                    InternationalMessage(MessagePreviousVariable, *entry->Name), earlier->Range);
}

void CheckLocalDeclaration(KScriptObjBlock &block, const KLocalVar *entry, KDiagnostics &diagnostics) {
    for (KScriptContext *scope = &block; scope != nullptr; scope = scope->Scope) {
        switch (scope->ObjectKind) {
        case KindBlock:
        case KindTry:
        case KindException:
        case KindFinally: {
            auto &enclosing = static_cast<KScriptObjBlock &>(*scope);
            if (enclosing.LocalCount != 0) CheckDuplicateLocal(enclosing, entry, diagnostics);
            break;
        }
        case KindFunction:
        case KindProcedure: {
            auto &routine = static_cast<KScriptObjRoutine &>(*scope);
            if (routine.Count() != 0) CheckDuplicateParameter(routine, entry, diagnostics);
            return;
        }
        default:
            return;
        }
    }
}

void ReleaseParameterTypes(KScriptLocalVars &holder) noexcept {
    if (!holder.List) return;
    for (KLocalVar &entry : *holder.List) {
        KScriptObj *type = entry.Type;
        if (type != nullptr && (type->ObjectKind == KindParsedType || type->ObjectKind == KindParsedExp)) delete type;
    }
}

void ReleaseRoutineParsedTypes(KScriptClass *owner, KScriptObjRoutine *routine) noexcept {
    (void)owner;
    ReleaseParameterTypes(*routine);
    ReleaseParameterTypes(routine->Locals);
}
