// The class information record: a class by name and members, after its rows, with the records of
// its nested classes embedded in it.
#include "core/Kexceptions.h"
#include "engine/ScriptEngine.h"
#include "model/Routine.h"
#include "output/RttiBytes.h"
#include "output/RttiWriter.h"

using namespace KRttiBytes;
using namespace KClassRecord;

namespace {

// The classes whose records are being written, outermost first: a nested class that derives from
// its enclosing class inherits its own entry, which would embed itself for ever.
using KRecordPath = KList<const KScriptClass *, int>;

class KRecordWriter {
public:
    explicit KRecordWriter(KScriptEngine *engine) : engine(engine), rtti(*engine->Assembly.Rtti) {}

    void Record(KScriptClass *type, KRecordPath &path);

private:
    // Stores the distance from `base` to the current end at `at`.
    void MarkHere(uint32_t at, uint32_t base) { Put32(rtti, at, int32_t(rtti.Size() - base)); }
    void ClassLink(uint32_t at, KScriptObj *type) { LinkClass(engine->RttiPostLink, rtti, at, ClassOf(type)); }
    // The class behind a type; the last answer is kept, since a record names one type again and
    // again (the inherited fields of a long chain).
    KScriptClass *ClassOf(KScriptObj *type) {
        if (type != lastType) {
            lastType = type;
            lastClass = dynamic_cast<KScriptClass *>(type);
        }
        return lastClass;
    }
    void Name(const UString *name);
    void TemplateArguments(const KScriptClass &type);
    // A table section over `count` entries: the count, the slots, then each entry after its slot
    // is given its RTTI offset.
    template <class WriteEntry> void Table(int count, WriteEntry writeEntry);
    void AccessAndFlags(int access, unsigned char flags);
    void Field(const KScriptClass::KField &field);
    void Variable(const KScriptLocalVars::KLocalVar &variable);
    void Variables(const KScriptLocalVars &variables);
    void Routine(const KScriptClass::KRoutineEnvelop &envelope);

    KScriptEngine *engine;
    KMemStorage &rtti;
    KScriptObj *lastType = nullptr;
    KScriptClass *lastClass = nullptr;
};

void KRecordWriter::Name(const UString *name) {
    const int length = name != nullptr ? name->Length() : 0;
    const uint32_t at = Append(rtti, uint32_t(NameSize(uint64_t(length))));
    Put32(rtti, at, length);
    if (length == 0) return;
    uint8_t *units = Place(rtti, at + 4, 2 * uint32_t(length));
    const char16_t *text = name->c_str();
    for (int u = 0; u < length; ++u, units += 2) {
        units[0] = uint8_t(text[u]);
        units[1] = uint8_t(uint16_t(text[u]) >> 8);
    }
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

void KRecordWriter::AccessAndFlags(int access, unsigned char flags) {
    const uint32_t at = Append(rtti, 2);
    Put8(rtti, at, uint8_t(access));
    Put8(rtti, at + 1, flags);
}

void KRecordWriter::Field(const KScriptClass::KField &field) {
    const uint32_t at = Append(rtti, FieldEntrySize);
    Put32(rtti, at, field.Offset);
    ClassLink(at + 4, field.Declaration->Type);
    Put8(rtti, at + 8, uint8_t(field.Access));
    Put8(rtti, at + 9, field.Flags);
    Name(field.Declaration->Name);
}

void KRecordWriter::Variable(const KScriptLocalVars::KLocalVar &variable) {
    const uint32_t at = Append(rtti, VariableEntrySize);
    Put32(rtti, at, variable.FrameOffset);
    ClassLink(at + 4, variable.Type);
    Put32(rtti, at + 8, variable.Modifier);
    Name(variable.Name);
}

void KRecordWriter::Variables(const KScriptLocalVars &variables) {
    Table(variables.Count(), [&](int i) { Variable(variables.At(i)); });
}

void KRecordWriter::Routine(const KScriptClass::KRoutineEnvelop &envelope) {
    const KScriptObjRoutine &routine = *envelope.Routine;
    const uint32_t at = Append(rtti, EnvelopeSize);
    Put32(rtti, at, envelope.PartOffset);
    Put8(rtti, at + 4, uint8_t(envelope.Access));
    Put8(rtti, at + 5, envelope.Flags);
    const uint32_t block = Append(rtti, MethodBlockSize);
    Put16(rtti, block, routine.Flags);
    AddBytecodeDelta(engine->RttiPostLink, rtti, block + MethodCodeLinkAt, block, &routine);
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
        AccessAndFlags(nested.Access, nested.Flags);
        Record(nested.Class, path);
    });
    path.Decrease();

    MarkHere(head + EventsAt, head);
    Table(type->Events.Count(), [&](int i) { AccessAndFlags(type->Events[i].Access, type->Events[i].Flags); });
    MarkHere(head + EnumsAt, head);
    Table(type->Enums.Count(), [&](int i) { AccessAndFlags(type->Enums[i].Access, type->Enums[i].Flags); });
    MarkHere(head + FieldsAt, head);
    Table(type->Fields.Count(), [&](int i) { Field(type->Fields[i]); });
    MarkHere(head + StaticFieldsAt, head);
    Table(type->StaticFields.Count(), [&](int i) { Field(type->StaticFields[i]); });
    MarkHere(head + StaticRoutinesAt, head);
    Table(type->StaticRoutines.Count(), [&](int i) { Routine(type->StaticRoutines[i]); });
}

}  // namespace

void WriteClassRtti(KScriptEngine *engine, KScriptClass *type) {
    if (engine->Assembly.Rtti == nullptr) throw EKUnexpectedExecutionPoint();
    KRecordPath path;
    KRecordWriter(engine).Record(type, path);
}
