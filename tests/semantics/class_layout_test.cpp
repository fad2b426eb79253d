// Object and struct layout over hand-built classes: sizes, field offsets, parent parts, static
// slots, Metatype's fixed places, parent rows and their virtual tables.
#include <initializer_list>
#include <string>

#include "BuiltinsTestSupport.h"
#include "core/Kexceptions.h"
#include "model/MemberIndex.h"
#include "semantics/ClassLayout.h"
#include "support/ClassParents.h"
#include "vm/ImageFormat.h"

namespace {

using KVirtualEnvelop = KScriptClass::KRtti::KVirtualRoutineEnvelop;

// The lexeme points into the given text and does not copy it, so the text has to outlive every use
// of the lexeme. String literals satisfy this, and the test with generated types keeps its names
// in a static array. Columns count from 1 and the end is exclusive: "Draw" runs from column 1 to
// column 5.
KScriptLexeme Lex(const char16_t *text, int line = 1) {
    const int length = UString::TextLength(text);
    return {{text, 0, line, 1}, {text + length, 0, line, 1 + length}};
}

// Held types must be complete here: the hand-built classes are laid out in dependency order.
class NoHeldCompletion : public KHeldTypeCompleter {
public:
    // If the layout asks for a held type to be completed, the test called LayOut in the wrong
    // order. Throwing makes that visible at once, where doing nothing would let the holder be
    // computed from a size that is not ready.
    void CompleteHeldType(KScriptClass *, const KScriptClass::KField &) override { throw EKUnexpectedExecutionPoint(); }
};

class ClassLayoutTest : public BuiltinsTest {
protected:
    ClassLayoutTest() {
        // Registration comes first because it fills the engine's class fields, which the next
        // lines read. The value types are then marked as done so that fields of these types do not
        // send the layout to NoHeldCompletion.
        Register();
        object = engine.ClassObject;
        // Completion keeps the sizes of the built-in value types; only the flag matters here.
        for (KScriptClass *value : {engine.ClassBool, engine.ClassByte, engine.ClassInt, engine.ClassDouble})
            value->Flags |= KScriptClass::FlagPass1Done;
    }

    // A class of Root with the given parents (object when none) and its destructor in slot 0.
    KScriptClass *Class(const char16_t *name, std::initializer_list<KScriptClass *> parents = {}, bool structFlag = false,
                        int line = 1) {
        // The parent is set to object before SetParentClasses runs, so a call without parents
        // leaves object in place. The destructor goes in straight away: the virtual routines a
        // test adds later then start at slot 1, which the table tests rely on.
        auto *type = new KScriptClass(Lex(name, line), &Root(), structFlag, false);
        Root().AddChild(type);
        type->Rttis[0].Parent = object;
        SetParentClasses(type, parents);
        AddSlot(type, Routine(type, name, KScriptObjRoutine::DeclareImplicitDestructor));
        return type;
    }
    KScriptClass *Struct(const char16_t *name) { return Class(name, {}, true); }

    // The routine is made for its owner but not listed by this helper. AddSlot puts it into the
    // virtual table and Method into the routine list, so a test that calls Routine directly has to
    // add the result itself.
    KScriptObjRoutine *Routine(KScriptClass *owner, const char16_t *name, int kind) {
        return NewRoutine(Lex(name), object, kind, owner, nullptr);
    }
    static KVirtualEnvelop *AddSlot(KScriptClass *type, KScriptObjRoutine *routine) {
        KVirtualEnvelop slot;
        slot.Routine = routine;
        slot.Access = KScriptClass::AccessPublic;
        slot.Flags = KScriptClass::EnvelopAccessible;
        return type->Rttis[0].VirtualRoutines.Add(slot);
    }
    KScriptObjRoutine *Virtual(KScriptClass *type, const char16_t *name) {
        KScriptObjRoutine *routine = Routine(type, name, KScriptObjRoutine::DeclareVirtual);
        AddSlot(type, routine);
        // OwnCount goes up for a virtual the class introduces. The destructor is added through
        // AddSlot alone and stays out of this count.
        ++type->Rttis[0].VirtualRoutines.OwnCount;
        return routine;
    }
    KScriptObjRoutine *Method(KScriptClass *type, const char16_t *name) {
        KScriptObjRoutine *routine = Routine(type, name, KScriptObjRoutine::DeclarePlain);
        type->Routines.Add({{}, 0, routine, KScriptClass::AccessPublic, KScriptClass::EnvelopAccessible, 0});
        return routine;
    }

    // Fields have to be added before LayOut runs on their class, since that is what assigns the
    // offsets. The flags start with FieldAccessible alone, so FieldByValue seen afterwards was set
    // by the layout. The result refers to the entry stored in the list, not to the local copy.
    KScriptClass::KField &Field(KScriptClass *type, const char16_t *name, KScriptClass *fieldType,
                                bool isStatic = false, int line = 1) {
        KScriptClass::KField field;
        field.Declaration->Position = Lex(name, line);
        field.Declaration->Type = fieldType;
        field.Declaration->DeclaringClass = field.Declaration->NameOwner = type;
        field.Declaration->Name = new UString(name);
        field.Access = KScriptClass::AccessPublic;
        field.Flags = KScriptClass::FieldAccessible;
        return *(isStatic ? type->StaticFields : type->Fields).Add(field);
    }
    // After LayOut the list also contains inherited fields, so a parent's field can be looked up
    // through a derived class. A missing name records a failure and returns -1, and the test
    // carries on.
    int Offset(KScriptClass *type, const char16_t *name) {
        for (const KScriptClass::KField &field : type->Fields)
            if (Text(*field.Declaration->Name) == name) return field.Offset;
        ADD_FAILURE() << "no field " << Utf8(name);
        return -1;
    }

    // Completion as the walker runs it, without the steps that resolve names.
    void LayOut(KScriptClass *type) {
        // The index is built first because it brings the inherited members into the class's lists.
        // Parent parts are then placed before the class's own fields, which start behind them, and
        // the rows follow once the offsets are known. FlagPass1Done is set last of the instance
        // steps, so later classes can hold this one by value.
        if (type->Rttis[0].Parent != nullptr) BuildIndexedNames(type->IndexedNames, *type);
        type->Flags |= KScriptClass::FlagParentsResolved;
        LayoutParentParts(&engine, type);
        NoHeldCompletion completer;
        LayoutOwnFields(&engine, type, completer);
        if (type->Rttis[0].Parent == nullptr)
            SetRootRow(&engine, type);
        else
            FlattenRttiRows(&engine, type);
        type->Flags |= KScriptClass::FlagPass1Done;
        LayoutStaticFields(&engine, type);
    }
    // The types are laid out in the order of the list, so parents and structs held by value have
    // to stand before the classes that use them.
    void LayOut(std::initializer_list<KScriptClass *> types) {
        for (KScriptClass *type : types) LayOut(type);
    }

    KScriptClass *object;
};

// Class fields start at 8 and the size is the end of the last field plus 4. A has x at 8, ends at
// 12 and gets 16. D keeps x at 8, puts y at 12 where A's part ends, and gets 16 + 4 = 20. A class
// that was not laid out still has size 0.
TEST_F(ClassLayoutTest, DerivedClassesAppendTheirFieldsAfterTheParentPart) {
    KScriptClass *a = Class(u"A");
    Field(a, u"x", engine.ClassInt);
    KScriptClass *d = Class(u"D", {a});
    Field(d, u"y", engine.ClassInt);
    LayOut({a, d});
    EXPECT_EQ(object->ValueSize, 4);
    EXPECT_EQ(Offset(a, u"x"), 8);
    EXPECT_EQ(a->ValueSize, 16);
    EXPECT_EQ(Offset(d, u"x"), 8);
    EXPECT_EQ(Offset(d, u"y"), 12);
    EXPECT_EQ(d->ValueSize, 20);
    EXPECT_EQ(Class(u"Empty")->ValueSize, 0);
}

// Every part of a second parent, its fields, routines and row alike, starts where the first part
// ends rounded up to 4, also when the first parent's size is 2 more than a multiple of 4.
TEST_F(ClassLayoutTest, ASecondParentPartStartsAtOneBaseForEverything) {
    // The first part's length is A's size without the final 4. With x alone that is 16 - 4 = 12,
    // so z lies at 8 + 12 = 20 and E ends at 24 + 4 = 28. With a byte after x it is 18 - 4 = 14,
    // rounded up to 16, which moves z to 24 and the size to 32.
    for (bool byteAfterX : {false, true}) {
        SCOPED_TRACE(byteAfterX ? "byte b after x" : "x alone");
        KScriptClass *a = Class(u"A");
        Field(a, u"x", engine.ClassInt);
        if (byteAfterX) Field(a, u"b", engine.ClassByte);
        KScriptClass *b = Class(u"B");
        Field(b, u"z", engine.ClassInt);
        Method(b, u"G");
        KScriptClass *e = Class(u"E", {a, b});
        LayOut({a, b, e});
        const int secondPart = byteAfterX ? 16 : 12;
        EXPECT_EQ(a->ValueSize, byteAfterX ? 18 : 16);
        EXPECT_EQ(Offset(e, u"z"), 8 + secondPart);
        EXPECT_EQ(e->ValueSize, byteAfterX ? 32 : 28);
        ASSERT_EQ(e->Rttis.Count(), 2);
        EXPECT_EQ(e->Rttis[0].PartOffsetPlus4, 4);
        EXPECT_EQ(e->Rttis[1].PartOffsetPlus4, 4 + secondPart);
        // The loop checks only entries that B declares, so it would also pass if E had inherited
        // none. The flag proves that G was found.
        bool seen = false;
        for (const KScriptClass::KRoutineEnvelop &entry : e->Routines)
            if (entry.DeclaringClass() == b) {
                EXPECT_EQ(entry.PartOffset, secondPart);
                seen = true;
            }
        EXPECT_TRUE(seen);
    }
}

TEST_F(ClassLayoutTest, FieldsArePaddedToFourUnlessAByteFollows) {
    struct Case {
        const char *name;
        bool structFlag;
        std::initializer_list<KScriptClass *> types;
        std::initializer_list<int> offsets;
        int size;
    };
    KScriptClass *byte = engine.ClassByte, *integer = engine.ClassInt, *real = engine.ClassDouble;
    // Two neighbouring bytes take 2 each, at 8 and 10, and the int follows at 12. After an int at
    // 8 and a byte at 12 the class ends at 14 and has size 18, with no padding at its end. Structs
    // start at 0 and do not add the 4: a byte and an int lie at 0 and 4 and give 8. An empty
    // struct still takes 4.
    const Case cases[] = {
        {"class byte, byte, int", false, {byte, byte, integer}, {8, 10, 12}, 20},
        {"class int, double", false, {integer, real}, {8, 12}, 24},
        {"class string reference", false, {engine.ClassString, byte}, {8, 12}, 18},
        {"struct byte", true, {byte}, {0}, 2},
        {"struct int, byte", true, {integer, byte}, {0, 4}, 6},
        {"struct byte, int", true, {byte, integer}, {0, 4}, 8},
        {"empty struct", true, {}, {}, 4},
    };
    // Every case names its class T and all its fields f, so the offsets are read by index; a
    // search by name would return the first field each time.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KScriptClass *type = Class(u"T", {}, c.structFlag);
        for (KScriptClass *fieldType : c.types) Field(type, u"f", fieldType);
        LayOut(type);
        int i = 0;
        for (int offset : c.offsets) EXPECT_EQ(type->Fields[i++].Offset, offset);
        EXPECT_EQ(type->ValueSize, c.size);
    }
}

TEST_F(ClassLayoutTest, StructFieldsAreHeldByValue) {
    KScriptClass *point = Struct(u"Point");
    Field(point, u"x", engine.ClassDouble);
    Field(point, u"y", engine.ClassByte);
    KScriptClass *holder = Class(u"Holder");
    Field(holder, u"p", point);
    Field(holder, u"n", engine.ClassInt);
    // Point has x at 0 and y at 8 and ends at 10. Holder keeps all of it in place from 8 to 18,
    // pads n to 20, and gets 24 + 4 = 28. Point has to come first so that its size is known.
    LayOut({point, holder});
    EXPECT_EQ(point->ValueSize, 10);
    EXPECT_NE(holder->Fields[0].Flags & KScriptClass::FieldByValue, 0);
    EXPECT_EQ(Offset(holder, u"n"), 20);
    EXPECT_EQ(holder->ValueSize, 28);
}

// A static slot takes a value's size rounded up to 4, so the slot after a double does not overlap it.
TEST_F(ClassLayoutTest, StaticFieldsTakeConsecutiveSlots) {
    KScriptClass *pair = Struct(u"Pair");
    Field(pair, u"a", engine.ClassInt);
    Field(pair, u"b", engine.ClassByte);
    LayOut(pair);
    KScriptClass *k = Class(u"K");
    // The pool's size is read after Pair and before K, so the offsets are checked relative to it
    // and do not depend on what is already in the pool. The double takes 8, Pair's 6 is rounded up
    // to 8, and the string reference and the int take 4 each: slots at 0, 8, 16 and 20.
    const int start = engine.StaticPoolSize;
    Field(k, u"d", engine.ClassDouble, true);
    Field(k, u"p", pair, true);
    Field(k, u"s", engine.ClassString, true);
    Field(k, u"i", engine.ClassInt, true);
    KScriptClass *d = Class(u"D", {k});
    Field(d, u"own", engine.ClassInt, true);
    LayOut({k, d});
    EXPECT_EQ(k->StaticFields[0].Offset, start);
    EXPECT_EQ(k->StaticFields[1].Offset, start + 8);
    EXPECT_EQ(k->StaticFields[2].Offset, start + 16);
    EXPECT_EQ(k->StaticFields[3].Offset, start + 20);
    // D lists K's four static fields with the same offsets, since both classes share the storage,
    // and its own field gets the next slot. The pool therefore grows by 28 in total, not by a
    // second copy of K's 24.
    ASSERT_EQ(d->StaticFields.Count(), 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->StaticFields[i].Offset, k->StaticFields[i].Offset);
    EXPECT_EQ(d->StaticFields[4].Offset, start + 24);
    EXPECT_EQ(engine.StaticPoolSize, start + 28);
}

// C : B, A brings A's static field inside its own list; the row that D and E get for C's second
// part brings no second copy of it.
TEST_F(ClassLayoutTest, StaticFieldsOfASecondParentTwoLevelsDownKeepTheirSlots) {
    KScriptClass *a = Class(u"A");
    Field(a, u"s", engine.ClassInt, true);
    KScriptClass *b = Class(u"B");
    KScriptClass *c = Class(u"C", {b, a});
    KScriptClass *x = Class(u"X");
    Field(x, u"x", engine.ClassInt, true);
    KScriptClass *d = Class(u"D", {c, x});
    Field(d, u"d", engine.ClassInt, true);
    KScriptClass *e = Class(u"E", {c});
    // E is laid out last but declares no static field, so D's own slot is still the final 4 bytes
    // of the pool when the checks run.
    LayOut({a, b, c, x, d, e});
    const int s = a->StaticFields[0].Offset, xOffset = x->StaticFields[0].Offset;
    EXPECT_NE(s, xOffset);
    ASSERT_EQ(d->StaticFields.Count(), 3);
    EXPECT_EQ(d->StaticFields[0].Offset, s);
    EXPECT_EQ(d->StaticFields[1].Offset, xOffset);
    EXPECT_EQ(d->StaticFields[2].Offset, engine.StaticPoolSize - 4);
    ASSERT_EQ(e->StaticFields.Count(), 1);
    EXPECT_EQ(e->StaticFields[0].Offset, s);
}

TEST_F(ClassLayoutTest, MetatypeFieldsLieAtTheRttiRowPlaces) {
    KScriptClass *metatype = engine.ClassMetatype;
    // Registration gives Metatype no destructor slot and the Class helper was not used for it, so
    // the test adds one before the layout.
    AddSlot(metatype, Routine(metatype, u"~Metatype", KScriptObjRoutine::DeclareImplicitDestructor));
    LayOut(metatype);
    // The offsets follow a fixed table and not the general rule: neighbouring bools lie one byte
    // apart, at 28 and 29 and at 44 and 45, although bool has a size of 4 elsewhere. The size has
    // to equal kRttiRowSize, so these fields and the row format must change together.
    const int expected[] = {8, 12, 16, 20, 24, 28, 29, 32, 36, 40, 44, 45, 48};
    ASSERT_EQ(metatype->Fields.Count(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(metatype->Fields[i].Offset, expected[i]) << i;
    EXPECT_EQ(metatype->ValueSize, int(kRttiRowSize));
}

TEST_F(ClassLayoutTest, MetatypeRefusesFurtherFields) {
    KScriptClass *metatype = engine.ClassMetatype;
    AddSlot(metatype, Routine(metatype, u"~Metatype", KScriptObjRoutine::DeclareImplicitDestructor));
    Field(metatype, u"extra", engine.ClassInt, false, 4);
    EXPECT_THROW(LayOut(metatype), KScriptParseError);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(Text(messages[0].Text), u"Класс 'Metatype' не может содержать дополнительных полей");
    EXPECT_EQ(messages[0].Lexeme.Begin.Line, 4);
}

// Each struct holds two of the previous one: the sizes double until the 29th passes 31 bits.
TEST_F(ClassLayoutTest, ATypeTooLargeIsReportedAtTheClass) {
    static const std::u16string names[] = {
        u"N0",  u"N1",  u"N2",  u"N3",  u"N4",  u"N5",  u"N6",  u"N7",  u"N8",  u"N9",
        u"N10", u"N11", u"N12", u"N13", u"N14", u"N15", u"N16", u"N17", u"N18", u"N19",
        u"N20", u"N21", u"N22", u"N23", u"N24", u"N25", u"N26", u"N27", u"N28"};
    KScriptClass *previous = Struct(names[0].c_str());
    Field(previous, u"a", engine.ClassDouble);
    LayOut(previous);
    for (int i = 1; i <= 28; ++i) {
        KScriptClass *next = Class(names[i].c_str(), {}, true, i);
        Field(next, u"a", previous);
        Field(next, u"b", previous);
        if (i < 28) {
            LayOut(next);
            EXPECT_EQ(next->ValueSize, 8 << i);
        } else {
            EXPECT_THROW(LayOut(next), KScriptParseError);
        }
        previous = next;
    }
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(Text(messages[0].Text), u"Размер типа 'N28' слишком велик");
    EXPECT_EQ(messages[0].Lexeme.Begin.Line, 28);
}

TEST_F(ClassLayoutTest, RowsAreOnePerPartWithTheirDirectFlags) {
    KScriptClass *a = Class(u"A");
    Field(a, u"x", engine.ClassInt);
    KScriptClass *b = Class(u"B");
    Field(b, u"z", engine.ClassInt);
    KScriptClass::KIndexer indexer;
    indexer.DeclaringClass = b;
    indexer.Access = KScriptClass::AccessPrivate;
    indexer.Flags = KScriptClass::EnvelopAccessible;
    b->Indexers.Add(indexer);
    KScriptClass *e = Class(u"E", {a, b});
    KScriptClass *f = Class(u"F", {e});
    // E has A at offset 0 and B at 12, so its rows start at 4 and 16. F takes both rows over, but
    // B is a parent of its parent, which clears Direct there. B's private indexer is inherited
    // with its part offset and loses EnvelopAccessible in E.
    LayOut({a, b, e, f});
    ASSERT_EQ(e->Rttis.Count(), 2);
    EXPECT_EQ(e->Rttis[0].Direct, 1);
    EXPECT_EQ(e->Rttis[1].Direct, 1);
    ASSERT_EQ(f->Rttis.Count(), 2);
    EXPECT_EQ(f->Rttis[0].Direct, 1);
    EXPECT_EQ(f->Rttis[1].Direct, 0);
    EXPECT_EQ(f->Rttis[1].PartOffsetPlus4, 16);
    EXPECT_EQ(f->Rttis[1].Parent, b);
    EXPECT_EQ(f->Rttis[1].OwningClass, f);
    ASSERT_EQ(e->Indexers.Count(), 1);
    EXPECT_EQ(e->Indexers[0].PartOffset, 12);
    EXPECT_EQ(e->Indexers[0].Flags & KScriptClass::EnvelopAccessible, 0);
    EXPECT_EQ(f->Indexers[0].PartOffset, 12);
    EXPECT_EQ(object->Rttis[0].PartOffsetPlus4, 4);
    EXPECT_EQ(object->Rttis[0].Direct, 0);
}

// D : A, B adds Fd; E : D, C: every row of E holds the slots of its own part's class, so a call of
// Fc through a C reference to an E runs Fc, not the Fd that D adds after its parents' slots.
TEST_F(ClassLayoutTest, EachRowTakesTheSlotsOfItsOwnPart) {
    KScriptClass *a = Class(u"A");
    KScriptObjRoutine *fa = Virtual(a, u"Fa");
    KScriptClass *b = Class(u"B");
    KScriptObjRoutine *fb = Virtual(b, u"Fb");
    KScriptClass *d = Class(u"D", {a, b});
    KScriptObjRoutine *fd = Virtual(d, u"Fd");
    KScriptClass *c = Class(u"C");
    KScriptObjRoutine *fc = Virtual(c, u"Fc");
    KScriptClass *e = Class(u"E", {d, c});
    LayOut({a, b, d, c, e});

    // The own table lists the destructor, then the whole table of the first parent D with Fa, Fb
    // and Fd, then Fc from C. SlotIndex has to match the position in this table.
    const auto &own = e->Rttis[0].VirtualRoutines;
    ASSERT_EQ(own.Count(), 5);
    const KScriptObjRoutine *ownOrder[] = {fa, fb, fd, fc};
    for (int s = 1; s < 5; ++s) {
        EXPECT_EQ(own[s].Routine, ownOrder[s - 1]) << s;
        EXPECT_EQ(own[s].SlotIndex, s);
    }
    ASSERT_EQ(e->Rttis.Count(), 3);
    // A starts at the same place as D and gets no row of its own, so E has three rows and not
    // four. Each part without fields is 8 bytes long, which puts D, B and C at 0, 8 and 16, or 4,
    // 12 and 20 with the added 4.
    const KScriptClass *parents[] = {d, b, c};
    const KScriptObjRoutine *firstSlots[] = {fa, fb, fc};
    const int partOffsets[] = {4, 12, 20};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const KScriptClass::KRtti &row = e->Rttis[i];
        EXPECT_EQ(row.Parent, parents[i]);
        EXPECT_EQ(row.PartOffsetPlus4, partOffsets[i]);
        EXPECT_EQ(row.VirtualRoutines[0].Routine, own[0].Routine);
        EXPECT_EQ(row.VirtualRoutines[1].Routine, firstSlots[i]);
    }
    ASSERT_EQ(e->Rttis[2].VirtualRoutines.Count(), 2);
    EXPECT_EQ(e->Rttis[2].VirtualRoutines[1].PartOffset, 0);
    EXPECT_EQ(e->Rttis[1].VirtualRoutines[1].PartOffset, 0);
    // Part offsets in a row are relative to that row's part. Slot 0 holds the destructor of E,
    // whose object starts 8 bytes before the part of B, hence -8. Fb belongs to B itself and needs
    // no shift.
    EXPECT_EQ(e->Rttis[1].VirtualRoutines[0].PartOffset, -8);
}

}  // namespace
