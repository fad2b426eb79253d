// The class information record: a class by name and members, after its rows, with the records of
// its nested classes embedded in it.
#include <cstring>

#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "model/Routine.h"
#include "output/OutputState.h"
#include "output/RttiBytes.h"
#include "output/RttiWriter.h"
#include "vm/VmMemory.h"

using namespace KRttiBytes;
using namespace KClassRecord;

namespace {

// The classes whose records are being written, outermost first: a nested class that derives from
// its enclosing class inherits its own entry, which would embed itself for ever.
using KRecordPath = KList<const KScriptClass *, int>;

// The units of a name; a missing name has none.
int NameLength(const UString *name) { return name != nullptr ? name->Length() : 0; }

// Writes a name at `place` (its bytes appended, so zero): the count, then the units; its 16-bit 0
// is already there. Its size.
uint32_t PutName(uint8_t *place, const UString *name) {
    const int length = NameLength(name);
    WriteI32(place, length);
    // The units are little-endian 16-bit words, as the machine's memory holds them.
    if (length != 0) std::memcpy(place + 4, name->c_str(), 2 * size_t(length));
    return uint32_t(NameSize(uint64_t(length)));
}

class KRecordWriter {
public:
    KRecordWriter(KScriptEngine *engine, KMemStorage &rtti) : engine(engine), rtti(rtti) {}

    void Record(KScriptClass *type, KRecordPath &path);

private:
    // Stores the distance from `base` to the current end at `at`.
    void MarkHere(uint32_t at, uint32_t base) { Put32(rtti, at, int32_t(rtti.Size() - base)); }
    void ClassLink(uint32_t at, KScriptObj *type) { Put32(rtti, at, ClassLinkWord(at, type)); }
    // The word of a class link at `slot` to the class behind a type. The last type's class and the
    // place of its class pointer are kept, since a record names one type again and again (the
    // inherited fields of a long chain); no row is written while a record is, so neither changes.
    int32_t ClassLinkWord(uint32_t slot, KScriptObj *type) {
        if (type != lastType) {
            lastType = type;
            lastClass = dynamic_cast<KScriptClass *>(type);
            lastClassPointer = WrittenClassPointer(lastClass);
        }
        if (lastClassPointer >= 0) return lastClassPointer - int32_t(slot);
        return ::ClassLinkWord(engine->Output->RttiPostLink, slot, lastClass);
    }
    void Name(const UString *name);
    void TemplateArguments(const KScriptClass &type);
    // A table section over `count` entries: the count, the slots, then each entry after its slot
    // is given its RTTI offset.
    template <class WriteEntry> void Table(int count, WriteEntry writeEntry);
    // A table section whose entries' sizes are known before any is written: appended at once and
    // filled in place, with no growth or bounds check per word. entrySize(i) gives entry i's bytes;
    // writeEntry(i, place, offset) fills them and returns entrySize(i).
    template <class EntrySize, class WriteEntry> void SizedTable(int count, EntrySize entrySize, WriteEntry writeEntry);
    void AccessAndFlagsTable(const auto &entries);
    void Fields(const KScriptClass::KFields &fields);
    void Variables(const KScriptLocalVars &variables);
    void Routine(const KScriptClass::KRoutineEnvelop &envelope);

    KScriptEngine *engine;
    KMemStorage &rtti;
    KScriptObj *lastType = nullptr;
    KScriptClass *lastClass = nullptr;
    int32_t lastClassPointer = -1;
};

void KRecordWriter::Name(const UString *name) {
    const uint32_t at = Append(rtti, uint32_t(NameSize(uint64_t(NameLength(name)))));
    PutName(rtti.Block() + at, name);
}

void KRecordWriter::TemplateArguments(const KScriptClass &type) {
    const int count = type.TemplateOrigin != nullptr ? type.TemplateParams.Count() : 0;
    Append32(rtti, count);
    for (int i = 0; i < count; ++i) ClassLink(Append(rtti, 4), type.TemplateParams[i].Argument);
}

template <class WriteEntry> void KRecordWriter::Table(int count, WriteEntry writeEntry) {
    Append32(rtti, count);
    const uint32_t slots = Append(rtti, 4 * uint32_t(count));
    for (int i = 0; i < count; ++i) {
        Put32(rtti, slots + 4 * uint32_t(i), int32_t(rtti.Size()));
        writeEntry(i);
    }
}

template <class EntrySize, class WriteEntry>
void KRecordWriter::SizedTable(int count, EntrySize entrySize, WriteEntry writeEntry) {
    uint64_t bytes = 4 + 4 * uint64_t(count);
    for (int i = 0; i < count; ++i) bytes += entrySize(i);
    if (bytes > UINT32_MAX) ThrowOutOfMemory();
    const uint32_t start = Append(rtti, uint32_t(bytes));
    uint8_t *block = rtti.Block();
    WriteI32(block + start, count);
    uint32_t at = start + 4 + 4 * uint32_t(count);
    for (int i = 0; i < count; ++i) {
        WriteI32(block + start + 4 + 4 * uint32_t(i), int32_t(at));
        at += uint32_t(writeEntry(i, block + at, at));
    }
}

// A table of envelopes written as their access and flag bytes.
void KRecordWriter::AccessAndFlagsTable(const auto &entries) {
    SizedTable(
        int(entries.Count()), [](int) { return 2; },
        [&](int i, uint8_t *place, uint32_t) {
            place[0] = uint8_t(entries[i].Access);
            place[1] = entries[i].Flags;
            return 2;
        });
}

// A field entry: offset, type link, access, flags, the gap; then the name.
void KRecordWriter::Fields(const KScriptClass::KFields &fields) {
    const KScriptClass::KField *items = fields.Items();
    SizedTable(
        fields.Count(), [&](int i) { return FieldEntrySize + NameSize(uint64_t(NameLength(items[i].Declaration->Name))); },
        [&](int i, uint8_t *place, uint32_t at) {
            const KScriptClass::KField &field = items[i];
            WriteI32(place, field.Offset);
            WriteI32(place + 4, ClassLinkWord(at + 4, field.Declaration->Type));
            place[8] = uint8_t(field.Access);
            place[9] = field.Flags;
            return FieldEntrySize + PutName(place + FieldEntrySize, field.Declaration->Name);
        });
}

// A variable entry: frame offset, type link, modifier; then the name.
void KRecordWriter::Variables(const KScriptLocalVars &variables) {
    SizedTable(
        variables.Count(), [&](int i) { return VariableEntrySize + NameSize(uint64_t(NameLength(variables.At(i).Name))); },
        [&](int i, uint8_t *place, uint32_t at) {
            const KScriptLocalVars::KLocalVar &variable = variables.At(i);
            WriteI32(place, variable.FrameOffset);
            WriteI32(place + 4, ClassLinkWord(at + 4, variable.Type));
            WriteI32(place + 8, variable.Modifier);
            return VariableEntrySize + PutName(place + VariableEntrySize, variable.Name);
        });
}

void KRecordWriter::Routine(const KScriptClass::KRoutineEnvelop &envelope) {
    const KScriptObjRoutine &routine = *envelope.Routine;
    const uint32_t at = Append(rtti, EnvelopeSize);
    Put32(rtti, at, envelope.PartOffset);
    Put8(rtti, at + 4, uint8_t(envelope.Access));
    Put8(rtti, at + 5, envelope.Flags);
    const uint32_t block = Append(rtti, MethodBlockSize);
    Put16(rtti, block, routine.Flags);
    AddBytecodeDelta(engine->Output->RttiPostLink, rtti, block + MethodCodeLinkAt, block, &routine);
    MarkHere(block + MethodNameAt, block);
    Name(&routine.Name);
    MarkHere(block + MethodParametersAt, block);
    Variables(routine);
    MarkHere(block + MethodLocalsAt, block);
    Variables(routine.Locals);
}

void KRecordWriter::Record(KScriptClass *type, KRecordPath &path) {
    ReserveAhead(rtti);
    const uint32_t head = Append(rtti, HeadSize);
    Put32(rtti, head + SerialAt, type->Serial);
    Put8(rtti, head + FlagsAt, type->Flags);
    ClassLink(head + PointerClassAt, type->PointerClass);
    ClassLink(head + PointeeAt, type->Pointee);

    MarkHere(head + NameAt, head);
    Name(&type->Name);
    MarkHere(head + TemplateArgumentsAt, head);
    TemplateArguments(*type);

    MarkHere(head + NestedClassesAt, head);
    bool onPath = false;
    for (const KScriptClass *outer : path) onPath = onPath || outer == type;
    path.Add(type);
    Table(onPath ? 0 : type->Classes.Count(), [&](int i) {
        const KScriptClass::KClassEnvelop &nested = type->Classes[i];
        const uint32_t at = Append(rtti, 2);
        Put8(rtti, at, uint8_t(nested.Access));
        Put8(rtti, at + 1, nested.Flags);
        Record(nested.Class, path);
    });
    path.Decrease();

    MarkHere(head + EventsAt, head);
    AccessAndFlagsTable(type->Events);
    MarkHere(head + EnumsAt, head);
    AccessAndFlagsTable(type->Enums);
    MarkHere(head + FieldsAt, head);
    Fields(type->Fields);
    MarkHere(head + StaticFieldsAt, head);
    Fields(type->StaticFields);
    MarkHere(head + StaticRoutinesAt, head);
    Table(type->StaticRoutines.Count(), [&](int i) { Routine(type->StaticRoutines[i]); });
}

}  // namespace

void WriteClassRtti(KScriptEngine *engine, KMemStorage &rtti, KScriptClass *type) {
    KRecordPath path;
    KRecordWriter(engine, rtti).Record(type, path);
}
