// Class information records as the RTTI pass appends them after each class's rows.
#include "OutputTestSupport.h"

#include "codegen/code/CodegenState.h"
#include "model/Routine.h"
#include "output/RttiWriter.h"
#include "vm/ImageFormat.h"
#include "vm/VmMemory.h"

namespace {

using namespace KClassRecord;

class ClassRecords : public OutputTest {
protected:
    // The RTTI offset of the record that follows a class's rows.
    static uint32_t RecordOf(KScriptEngine &engine, const KScriptClass *type) {
        const uint32_t k = uint32_t(type->Rttis[0].RttiRowPosition) + kRttiClassPointerInRow;
        return k + uint32_t(ReadI32(engine.Codegen->Assembly.Rtti->Block() + k + kRttiClassInfoDelta));
    }
    static int32_t At(KScriptEngine &engine, uint32_t offset) {
        return ReadI32(engine.Codegen->Assembly.Rtti->Block() + offset);
    }
    // The end of a name at `at`.
    static uint32_t NameEnd(KScriptEngine &engine, uint32_t at) { return at + 6 + 2 * uint32_t(At(engine, at)); }
    // The end of a table section of variables at `at`.
    static uint32_t VariablesEnd(KScriptEngine &engine, uint32_t at) {
        const int32_t count = At(engine, at);
        if (count == 0) return at + 4;
        const uint32_t last = uint32_t(At(engine, at + 4 * uint32_t(count)));
        return NameEnd(engine, last + VariableEntrySize);
    }
    // The end of the record at `record`: the end of its last section, the static routines.
    static uint32_t RecordEnd(KScriptEngine &engine, uint32_t record) {
        const uint32_t routines = Section(engine, record, StaticRoutinesAt);
        const int32_t count = At(engine, routines);
        if (count == 0) return routines + 4;
        const uint32_t block = uint32_t(At(engine, routines + 4 * uint32_t(count))) + EnvelopeSize;
        return VariablesEnd(engine, block + uint32_t(At(engine, block + MethodLocalsAt)));
    }
    // The RTTI offset of a section of the record at `record`.
    static uint32_t Section(KScriptEngine &engine, uint32_t record, uint32_t field) {
        return record + uint32_t(At(engine, record + field));
    }
};

TEST_F(ClassRecords, AClassWithoutMembersHasAHeadItsNameAndSevenSections) {
    AfterRttiLinks("class Empty { }", [](KScriptEngine &engine) {
        const KScriptClass *type = Find(engine, u"Empty");
        const uint32_t record = RecordOf(engine, type);
        EXPECT_EQ(At(engine, record + SerialAt), type->Serial);
        EXPECT_EQ(At(engine, record + NameAt), 48);
        EXPECT_EQ(At(engine, record + 48), 5);
        const uint8_t *name = engine.Codegen->Assembly.Rtti->Block() + record + 52;
        EXPECT_EQ(std::string(name, name + 12), std::string("E\0m\0p\0t\0y\0\0\0", 12));
        const uint32_t fields[] = {TemplateArgumentsAt, NestedClassesAt, EventsAt, EnumsAt,
                                   FieldsAt,            StaticFieldsAt,  StaticRoutinesAt};
        int32_t expected = 48 + 2 * 5 + 6;
        for (uint32_t field : fields) {
            EXPECT_EQ(At(engine, record + field), expected);
            // Only the static routines come from the root class.
            EXPECT_EQ(At(engine, record + uint32_t(expected)),
                      field == StaticRoutinesAt ? type->StaticRoutines.Count() : 0);
            expected += 4;
        }
        EXPECT_EQ(expected, 48 + 2 * 5 + 6 + 28);
        EXPECT_EQ(At(engine, record + StaticRoutinesAt), 48 + 2 * 5 + 6 + 24);
    });
}

TEST_F(ClassRecords, NestedRecordsAreEmbeddedOneAfterTheOther) {
    AfterRttiLinks("class O { public class N1 { } private class N2 { public int x; } }", [](KScriptEngine &engine) {
        const uint32_t nested = Section(engine, RecordOf(engine, Find(engine, u"O")), NestedClassesAt);
        ASSERT_EQ(At(engine, nested), 2);
        const uint32_t first = uint32_t(At(engine, nested + 4)), second = uint32_t(At(engine, nested + 8));
        EXPECT_EQ(first, nested + 12);
        EXPECT_EQ(second, RecordEnd(engine, first + 2));
        // The embedded record has the same size as the one after the class's own rows.
        const KScriptClass *n1 = Find(engine, u"O")->Classes[0].Class;
        EXPECT_EQ(second - first - 2, RecordEnd(engine, RecordOf(engine, n1)) - RecordOf(engine, n1));
        EXPECT_EQ(engine.Codegen->Assembly.Rtti->Block()[first], 3);   // public
        EXPECT_EQ(engine.Codegen->Assembly.Rtti->Block()[second], 1);  // private
        EXPECT_EQ(At(engine, second + 2 + NameAt), 48);
        EXPECT_EQ(At(engine, second + 2 + 48), 2);
    });
}

TEST_F(ClassRecords, ANestedClassDerivedFromItsOwnerEmbedsItselfOnce) {
    AfterRttiLinks("class A { public class B : A { } }", [](KScriptEngine &engine) {
        const uint32_t inA = Section(engine, RecordOf(engine, Find(engine, u"A")), NestedClassesAt);
        ASSERT_EQ(At(engine, inA), 1);
        const uint32_t b = uint32_t(At(engine, inA + 4)) + 2;  // B in A: it has its own entry
        const uint32_t inB = Section(engine, b, NestedClassesAt);
        ASSERT_EQ(At(engine, inB), 1);
        const uint32_t self = uint32_t(At(engine, inB + 4)) + 2;  // B in B: no further nesting
        EXPECT_EQ(At(engine, Section(engine, self, NestedClassesAt)), 0);
        // After its own rows B embeds itself once as well.
        const uint32_t own = Section(engine, RecordOf(engine, Find(engine, u"A")->Classes[0].Class), NestedClassesAt);
        ASSERT_EQ(At(engine, own), 1);
        EXPECT_EQ(At(engine, Section(engine, uint32_t(At(engine, own + 4)) + 2, NestedClassesAt)), 0);
    });
}

TEST_F(ClassRecords, FieldsAndStaticRoutinesWithTheirLinks) {
    AfterRttiLinks("class F { public int a; protected string s; public static int M(int x) { int y; } }",
        [](KScriptEngine &engine) {
            const KScriptClass *type = Find(engine, u"F");
            const uint32_t record = RecordOf(engine, type);
            const uint32_t fields = Section(engine, record, FieldsAt);
            ASSERT_EQ(At(engine, fields), 2);
            const uint32_t s = uint32_t(At(engine, fields + 8));
            EXPECT_EQ(At(engine, s), type->Fields[1].Offset);
            const uint32_t stringPointer = uint32_t(engine.ClassString->Rttis[0].RttiRowPosition) + 4;
            EXPECT_EQ(int64_t(s + 4) + At(engine, s + 4), int64_t(stringPointer));  // class link
            EXPECT_EQ(engine.Codegen->Assembly.Rtti->Block()[s + 8], 2);            // protected
            EXPECT_EQ(At(engine, s + FieldEntrySize), 1);                           // the name "s"

            // M follows the static routines of the root class.
            const uint32_t routines = Section(engine, record, StaticRoutinesAt);
            const int32_t count = type->StaticRoutines.Count();
            ASSERT_EQ(At(engine, routines), count);
            const uint32_t envelope = uint32_t(At(engine, routines + 4 * uint32_t(count)));
            const uint32_t block = envelope + EnvelopeSize;
            const uint32_t codeStart = engine.Codegen->Assembly.Rtti->Size() + uint32_t(engine.ObjsSize);
            EXPECT_EQ(int64_t(block) + At(engine, block + MethodCodeLinkAt), int64_t(codeStart) + 48);
            EXPECT_EQ(At(engine, block + MethodNameAt), int32_t(MethodBlockSize));
            const uint32_t parameters = block + uint32_t(At(engine, block + MethodParametersAt));
            // Every parameter as the routine holds it, the implicit result first.
            const KScriptObjRoutine &m = *type->StaticRoutines[count - 1].Routine;
            ASSERT_EQ(At(engine, parameters), m.Count());
            EXPECT_EQ(m.At(0).Modifier, KScriptLocalVars::ModifierResult);
            for (int i = 0; i < m.Count(); ++i) {
                const uint32_t entry = uint32_t(At(engine, parameters + 4 + 4 * uint32_t(i)));
                EXPECT_EQ(At(engine, entry), m.At(i).FrameOffset);
                EXPECT_EQ(At(engine, entry + 8), m.At(i).Modifier);
                EXPECT_EQ(At(engine, entry + VariableEntrySize), m.At(i).Name ? m.At(i).Name->Length() : 0);
            }
            const uint32_t locals = block + uint32_t(At(engine, block + MethodLocalsAt));
            EXPECT_EQ(At(engine, locals), m.Locals.Count());
        },
        [](KScriptEngine &engine) {
            KScriptClass *type = Find(engine, u"F");
            type->StaticRoutines[type->StaticRoutines.Count() - 1].Routine->CodePosition = 48;
        });
}

// Each field entry leads to its own type's class, whether that class's rows came before the record
// (a final distance at once) or after it (a link applied later), and carries its name's units.
// A variable entry's modifier is a keyword row, written as it is: the rows of the modifiers keep
// these numbers whatever rows the keyword table gains.
TEST(ClassRecordModifiers, KeepTheirImageValues) {
    EXPECT_EQ(KScriptLocalVars::ModifierNone, -1);
    EXPECT_EQ(KScriptLocalVars::ModifierResult, 7);
    EXPECT_EQ(KScriptLocalVars::ModifierRef, 37);
    EXPECT_EQ(KScriptLocalVars::ModifierOut, 38);
    EXPECT_EQ(KScriptLocalVars::ModifierThis, 41);
}

TEST_F(ClassRecords, EachFieldLeadsToItsTypeAndCarriesItsName) {
    AfterRttiLinks("class F { public Later first; public int second; public Later third; public string fourth; }\n"
                   "class Later { }",
        [](KScriptEngine &engine) {
            const KScriptClass *type = Find(engine, u"F");
            const uint32_t record = RecordOf(engine, type);
            EXPECT_GT(uint32_t(Find(engine, u"Later")->Rttis[0].RttiRowPosition), record);  // written after F
            const uint32_t fields = Section(engine, record, FieldsAt);
            ASSERT_EQ(At(engine, fields), type->Fields.Count());
            for (int i = 0; i < type->Fields.Count(); ++i) {
                SCOPED_TRACE(i);
                const KScriptClass::KField &field = type->Fields[i];
                const uint32_t entry = uint32_t(At(engine, fields + 4 + 4 * uint32_t(i)));
                if (i > 0) {  // each entry follows the name of the one before
                    EXPECT_EQ(entry, NameEnd(engine, uint32_t(At(engine, fields + 4 * uint32_t(i))) + FieldEntrySize));
                }
                EXPECT_EQ(At(engine, entry), field.Offset);
                const auto *fieldClass = static_cast<const KScriptClass *>(field.Declaration->Type);
                const uint32_t classPointer = uint32_t(fieldClass->Rttis[0].RttiRowPosition) + kRttiClassPointerInRow;
                EXPECT_EQ(int64_t(entry + 4) + At(engine, entry + 4), int64_t(classPointer));
                const UString &name = *field.Declaration->Name;
                ASSERT_EQ(At(engine, entry + FieldEntrySize), name.Length());
                const uint8_t *units = engine.Codegen->Assembly.Rtti->Block() + entry + FieldEntrySize + 4;
                for (int u = 0; u < name.Length(); ++u) EXPECT_EQ(ReadU16(units + 2 * u), uint16_t(name.c_str()[u]));
                EXPECT_EQ(ReadU16(units + 2 * name.Length()), 0);
            }
        });
}

}  // namespace
