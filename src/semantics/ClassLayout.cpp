#include "semantics/ClassLayout.h"

#include <cstdint>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "parser/Sources.h"
#include "semantics/CompletionState.h"
#include "semantics/SemanticErrorTexts.h"
#include "vm/ImageFormat.h"

namespace {

using KField = KScriptClass::KField;
using KRtti = KScriptClass::KRtti;
using KVirtualRoutines = KRtti::KVirtualRoutines;

constexpr int64_t LargestSize = 0x7FFFFFFF;
constexpr int64_t FieldAlignment = 4;
constexpr int64_t ReferenceSize = kReferenceSize;
constexpr int64_t TrailerSize = kObjectTrailerSize;
constexpr int64_t EmptyValueSize = 4;  // a value type without fields still takes a word

int64_t RoundUp4(int64_t size) { return (size + FieldAlignment - 1) / FieldAlignment * FieldAlignment; }

bool IsValueType(const KScriptClass &type) { return (type.Flags & KScriptClass::FlagValueType) != 0; }
bool IsComplete(const KScriptClass &type) { return (type.Flags & KScriptClass::FlagPass1Done) != 0; }

// A size or offset of `type` that passes 31 bits ends the compile at the class.
int CheckedSize(KScriptEngine *engine, const KScriptClass &type, int64_t size) {
    if (size > LargestSize) engine->Diagnostics->ReportErrorAt(FillText(TypeTooLarge, type.GetText()), type.Range());
    return int(size);
}

// The classes of the parent records and where each part begins: B(1) = 0, B(i+1) = B(i) + the
// size of P(i) less its trailing word, rounded up to a multiple of 4. The same base serves the
// fields, every part offset and the parent rows, so a parent whose size is 2 more than a multiple
// of 4 moves the later parts for all of them alike.
struct KParentPart {
    KScriptClass *Parent;
    int Base;
};

class KParentParts {
public:
    KParentParts(KScriptEngine *engine, KScriptClass *type) {
        int64_t size = type->ValueSize;
        for (const KRtti &row : type->Rttis) {
            KScriptClass *parent = ParentClassOf(row);
            parts.Add({parent, CheckedSize(engine, *type, size)});
            size = RoundUp4(size + parent->ValueSize - TrailerSize);
        }
        end = CheckedSize(engine, *type, size);
    }
    const KList<KParentPart, int> &Parts() const { return parts; }
    int End() const { return end; }

private:
    KList<KParentPart, int> parts;
    int end = 0;
};

// The entries of one of a class's lists taken in order, to be given what the class changes in its
// copies of its parents' entries: the list and its count are read once, and an entry past the end
// raises the list's index error, as indexing it would.
template <class List> class KCopies {
public:
    explicit KCopies(List &list, int first = 0) : list(list), items(list.Items()), count(int(list.Count())), k(first) {}
    auto &Next() {
        if (k >= count) (void)list[k];
        return items[k++];
    }

private:
    List &list;
    decltype(list.Items()) items;
    int count;
    int k;
};

// A copy shares its declaration, and so the type its declaring class resolved; the offset within
// the class and the by-value flag are the class's own.
void LayoutInheritedFields(KScriptClass *type, const KParentParts &parts) {
    KCopies copies(type->Fields);
    for (const KParentPart &part : parts.Parts())
        for (const KField &inherited : part.Parent->Fields) {
            KField &copy = copies.Next();
            copy.Offset = inherited.Offset + part.Base;
            copy.Flags = (copy.Flags & ~KScriptClass::FieldByValue) | (inherited.Flags & KScriptClass::FieldByValue);
        }
}

// A later parent does not bring the root object class's members again.
bool SkippedForLaterParent(KScriptEngine *engine, int parentIndex, const KScriptClass *declaringClass) {
    return parentIndex > 0 && declaringClass == engine->ClassObject;
}

void LayoutInheritedProperties(KScriptEngine *engine, KScriptClass *type, const KParentParts &parts) {
    int k = 0;
    for (int i = 0; i < parts.Parts().Count(); ++i) {
        const KParentPart &part = parts.Parts()[i];
        for (const KScriptClass::KProperty &inherited : part.Parent->Properties) {
            if (SkippedForLaterParent(engine, i, inherited.DeclaringClass())) continue;
            KScriptClass::KProperty &copy = type->Properties[k++];
            copy.PartOffset = inherited.PartOffset + part.Base;
        }
    }
}

void LayoutInheritedIndexers(KScriptEngine *engine, KScriptClass *type, const KParentParts &parts) {
    int k = 0;
    for (int i = 0; i < parts.Parts().Count(); ++i) {
        const KParentPart &part = parts.Parts()[i];
        for (const KScriptClass::KIndexer &inherited : part.Parent->Indexers) {
            if (SkippedForLaterParent(engine, i, inherited.DeclaringClass)) continue;
            KScriptClass::KIndexer &copy = type->Indexers[k++];
            copy = inherited;
            copy.PartOffset += part.Base;
            if (copy.Access == KScriptClass::AccessPrivate) copy.Flags &= ~KScriptClass::EnvelopAccessible;
        }
    }
}

void LayoutInheritedRoutines(KScriptClass *type, const KParentParts &parts) {
    KCopies copies(type->Routines);
    for (const KParentPart &part : parts.Parts())
        for (const KScriptClass::KRoutineEnvelop &inherited : part.Parent->Routines)
            copies.Next().PartOffset = inherited.PartOffset + part.Base;
}

// Every slot of the own table is numbered by its position.
void NumberSlots(KVirtualRoutines &table, int first) {
    for (int s = first; s < table.Count(); ++s) table[s].SlotIndex = s;
}

// The inherited slots follow the destructor's slot, parent by parent, each parent's own table
// without its destructor; the class's new virtual routines come after them.
void LayoutInheritedSlots(KScriptClass *type, const KParentParts &parts) {
    KVirtualRoutines &table = type->Rttis[0].VirtualRoutines;
    KCopies copies(table, 1);  // after the destructor's slot
    int s = 1;
    for (const KParentPart &part : parts.Parts()) {
        const KVirtualRoutines &inherited = part.Parent->Rttis[0].VirtualRoutines;
        const KRtti::KVirtualRoutineEnvelop *from = inherited.Items();
        for (int j = 1; j < inherited.Count(); ++j, ++s) {
            KRtti::KVirtualRoutineEnvelop &slot = copies.Next();
            slot.PartOffset = from[j].PartOffset + part.Base;
            slot.SlotIndex = s;
            slot.OverridePartOffset = from[j].OverridePartOffset + part.Base;
        }
    }
    NumberSlots(table, s);
}

// The places of the RTTI row that the fields of `Metatype` name, in field order: code reads a row
// through them, so they follow the row, not the ordinary layout.
constexpr int32_t MetatypeFieldOffsets[] = {
    kRttiType,         kRttiSizeInAssembly, kRttiDeltaToWholeHeader, kRttiMemorySize, kRttiStackSize,
    kRttiIsStruct,     kRttiIsNeedReferenceManagement, kRttiAncestorDelta, kRttiRealDelta, kRttiClassInfoDelta,
    kRttiIsAggregated, kRttiIsLast,         kRttiVirtualCount,
};
constexpr int MetatypeFieldCount = int(sizeof MetatypeFieldOffsets / sizeof MetatypeFieldOffsets[0]);

void LayoutMetatypeFields(KScriptEngine *engine, KScriptClass *type) {
    int own = 0;
    for (KField &field : type->Fields) {
        if (field.DeclaringClass() != type) continue;
        if (own == MetatypeFieldCount)
            engine->Diagnostics->ReportErrorAt(FillText(ClassCannotHaveFields, type->GetText()),
                                               field.Declaration->Position);
        if (IsValueType(*FieldClassOf(field))) field.Flags |= KScriptClass::FieldByValue;
        field.Offset = MetatypeFieldOffsets[own++];
    }
    type->ValueSize = int(kRttiRowSize);
}

bool IsByteField(KScriptEngine *engine, const KField &field) { return field.Declaration->Type == engine->ClassByte; }

}  // namespace

KScriptClass *ParentClassOf(const KScriptClass::KRtti &row) {
    auto *parent = dynamic_cast<KScriptClass *>(row.Parent);
    if (parent == nullptr) throw EKUnexpectedExecutionPoint();
    return parent;
}

KScriptClass *FieldClassOf(const KScriptClass::KField &field) {
    auto *type = dynamic_cast<KScriptClass *>(field.Declaration->Type);
    if (type == nullptr) throw EKUnexpectedExecutionPoint();
    return type;
}

void LayoutParentParts(KScriptEngine *engine, KScriptClass *type) {
    KScriptObj *first = type->Rttis[0].Parent;
    if (first == nullptr) return;
    if (first == engine->ClassObject) {
        if (!IsValueType(*type)) type->ValueSize = kObjFields;
        // The class's own virtual routines follow its destructor's slot.
        NumberSlots(type->Rttis[0].VirtualRoutines, 1);
        return;
    }
    const KParentParts parts(engine, type);
    LayoutInheritedFields(type, parts);
    type->ValueSize = parts.End();
    LayoutInheritedProperties(engine, type, parts);
    LayoutInheritedIndexers(engine, type, parts);
    LayoutInheritedRoutines(type, parts);
    LayoutInheritedSlots(type, parts);
}

void LayoutOwnFields(KScriptEngine *engine, KScriptClass *type, KHeldTypeCompleter &completer) {
    if (type == engine->ClassMetatype) return LayoutMetatypeFields(engine, type);
    int64_t size = type->ValueSize;
    const int count = type->Fields.Count();
    for (int i = 0; i < count; ++i) {
        KField &field = type->Fields[i];
        if (field.DeclaringClass() != type) continue;
        KScriptClass *held = FieldClassOf(field);
        if (IsValueType(*held)) field.Flags |= KScriptClass::FieldByValue;
        field.Offset = CheckedSize(engine, *type, size);
        const bool byValue = (field.Flags & KScriptClass::FieldByValue) != 0;
        if (byValue && !IsComplete(*held)) completer.CompleteHeldType(held, field);
        size += byValue ? held->ValueSize : ReferenceSize;
        CheckedSize(engine, *type, size);
        if (i + 1 < count && !IsByteField(engine, type->Fields[i + 1])) size = RoundUp4(size);
    }
    if (!IsValueType(*type))
        size += TrailerSize;
    else if (size == 0)
        size = EmptyValueSize;
    type->ValueSize = CheckedSize(engine, *type, size);
}

namespace {

class KChainCompleter : public KHeldTypeCompleter {
public:
    KChainCompleter(KScriptEngine *engine, KClassesChain &chain) : engine(engine), chain(chain) {}

    void CompleteHeldType(KScriptClass *held, const KField &field) override {
        if (FindInClassChain(chain, held) >= 0)
            engine->Diagnostics->ReportErrorAt(ClassCycleText(chain, held), field.Declaration->Position);
        chain.Add(KClassesChainItem{ChainReasonHeldByValue, held});
        CompleteClassInChain(engine, held, chain);
        chain.Decrease();
    }

private:
    static constexpr int ChainReasonHeldByValue = 1;
    KScriptEngine *engine;
    KClassesChain &chain;
};

}  // namespace

void LayoutStructFields(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    KChainCompleter completer(engine, chain);
    LayoutOwnFields(engine, type, completer);
}

namespace {

// The copies at the front of the static field list were made from each direct parent's whole list,
// parent after parent. The rows that the parts of further parents add are not among them: their
// static fields came already inside their direct parent's list.
void LayoutInheritedStaticFields(KScriptClass *type) {
    KCopies copies(type->StaticFields);
    for (const KRtti &row : type->Rttis) {
        if (row.Direct == 0) continue;
        for (const KField &inherited : ParentClassOf(row)->StaticFields) copies.Next().Offset = inherited.Offset;
    }
}

}  // namespace

void LayoutStaticFields(KScriptEngine *engine, KScriptClass *type) {
    KScriptObj *first = type->Rttis[0].Parent;
    if (first != nullptr && first != engine->ClassObject) LayoutInheritedStaticFields(type);

    int64_t pool = engine->StaticPoolSize;
    for (KField &field : type->StaticFields) {
        if (field.DeclaringClass() != type) continue;
        const KScriptClass *held = FieldClassOf(field);
        if (IsValueType(*held) && !IsComplete(*held)) throw EKUnexpectedExecutionPoint();
        field.Offset = CheckedSize(engine, *type, pool);
        pool += IsValueType(*held) ? RoundUp4(held->ValueSize) : ReferenceSize;
        CheckedSize(engine, *type, pool);
    }
    engine->StaticPoolSize = int(pool);
}

namespace {

// With listings, the RTTI listing prints every row of the class: logged once the last row exists,
// since making the rows may move them.
void LogRttiRows(KScriptEngine *engine, KScriptClass *type) {
    if (engine == nullptr || engine->Sources == nullptr || !engine->Sources->HasOption(KSources::WRITEDISASM)) return;
    KList<KRtti *, int> &rows = engine->Completion->RttiRowsToList;
    for (int i = 0; i < type->Rttis.Count(); ++i) rows.Add(&type->Rttis[i]);
}

}  // namespace

void SetRootRow(KScriptEngine *engine, KScriptClass *type) {
    KRtti &row = type->Rttis[0];
    row.PartOffsetPlus4 = int(kObjectTrailerSize);
    row.OwningClass = type;
    row.Direct = 0;
    row.FirstSlot = 1;
    LogRttiRows(engine, type);
}

namespace {

// The table of a row other than the class's first: the destructor, then the slots of the class's
// own table from `row.FirstSlot` on, as many as the row's parent class has, relative to the part.
void CopyRowSlots(KScriptClass *type, KRtti &row) {
    const KVirtualRoutines &own = type->Rttis[0].VirtualRoutines;
    const int count = ParentClassOf(row)->Rttis[0].VirtualRoutines.Count();
    row.VirtualRoutines.SetCount(0);
    row.VirtualRoutines.SetCount(count);
    const int partOffset = row.PartOffsetPlus4 - int(kObjectTrailerSize);
    for (int k = 0; k < count; ++k) {
        KRtti::KVirtualRoutineEnvelop &slot = row.VirtualRoutines[k];
        slot = own[k == 0 ? 0 : row.FirstSlot + k - 1];
        slot.PartOffset -= partOffset;
        // The overriding routine's this delta is relative to the part as well.
        if (slot.OverridingRoutine != nullptr) slot.OverridePartOffset -= partOffset;
    }
}

}  // namespace

void FlattenRttiRows(KScriptEngine *engine, KScriptClass *type) {
    int64_t base = 0;
    int firstSlot = 1;  // where the current parent's slots begin in the own table
    for (int i = 0; i < type->Rttis.Count();) {
        KScriptClass *parent = ParentClassOf(type->Rttis[i]);
        const int parentRows = parent->Rttis.Count();
        for (int u = 0; u < parentRows; ++u) {
            KRtti &row = u == 0 ? type->Rttis[i] : *type->Rttis.Allocate(i + u);
            const KRtti &source = parent->Rttis[u];
            row.PartOffsetPlus4 = CheckedSize(engine, *type, source.PartOffsetPlus4 + base);
            row.OwningClass = type;
            if (u > 0) row.Parent = source.Parent;
            row.Direct = u == 0 ? 1 : 0;
            row.FirstSlot = firstSlot - 1 + source.FirstSlot;
            if (i + u > 0) CopyRowSlots(type, row);
        }
        base = RoundUp4(base + parent->ValueSize - TrailerSize);
        firstSlot += parent->Rttis[0].VirtualRoutines.Count() - 1;
        i += parentRows;
    }
    LogRttiRows(engine, type);
}
