// Class constructors, serial numbers, the destructor slot and the cursor over a class's own routines.
#include <algorithm>
#include <vector>

#include "ModelTestSupport.h"

namespace {

// Classes are made through each constructor, then their numbers, rows and routine tables are
// checked directly. Ownership decides how a test is laid out: a class added to `root` is deleted
// with it, while one held by a unique_ptr stays out of the scope's members. Routines filed in a
// class are deleted by that class, so a test that keeps them in unique pointers has to take them
// out of the lists before the class goes.
class ClassTest : public ModelTest {
protected:
    // Every class here has this namespace as its scope. It is a member of the fixture, so it
    // outlives the classes that a test holds in local unique pointers.
    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
};

TEST_F(ClassTest, ConstructorsNumberClassesInCreationOrderAndGiveEachOneParentRecord) {
    KScriptClass *object = KScriptClass::ConstructBuiltinReference(u"объект", &root, nullptr);
    KScriptClass *value = KScriptClass::ConstructBuiltin(u"целочисленное", &root, object, 4, true, false);
    auto *generic = new KScriptClass(Lex(u"List"), &root, false, true);
    root.Members.Add(generic);
    auto *structure = new KScriptClass(Lex(u"Point"), &root, true, false);
    root.Members.Add(structure);
    auto *plain = new KScriptClass(Lex(u"Box"), &root, false, false);
    root.Members.Add(plain);
    KScriptClass *enumClass = KScriptClass::ConstructWithKind(KindEnum, Lex(u"Color"), &root, object, 4, true);
    root.Members.Add(enumClass);

    // Serials run from 0 in creation order, because the set-up has reset them. The generic gets -1
    // and uses up no number: value has 1, the generic -1, and structure, created next, has 2.
    struct Case {
        KScriptClass *type;
        int serial, kind, flags, valueSize;
        KScriptClass *parent;
    } cases[] = {{object, 0, 1, 0x00, 0, nullptr},   {value, 1, 1, 0x06, 4, object},
                 {generic, -1, 1, 0x00, 0, nullptr}, {structure, 2, 1, 0x06, 0, nullptr},
                 {plain, 3, 1, 0x00, 0, nullptr},    {enumClass, 4, 29, 0x06, 4, object}};
    std::vector<int32_t> markNumbers;
    for (const Case &c : cases) {
        SCOPED_TRACE(AString(c.type->Name.c_str()).c_str());
        // A mark names the class by a number of its own, also where the class has no serial.
        EXPECT_NE(c.type->MarkNumber, 0);
        EXPECT_NE(c.type->MarkNumber, KScriptClass::KMemberCommon::MarkAmbiguous);
        // The mark numbers met so far are kept, so a class that repeats an earlier one fails here.
        // Serial could not serve for this, as it is -1 for a generic.
        EXPECT_EQ(std::count(markNumbers.begin(), markNumbers.end(), c.type->MarkNumber), 0);
        markNumbers.push_back(c.type->MarkNumber);
        EXPECT_EQ(c.type->Serial, c.serial);
        EXPECT_EQ(c.type->ObjectKind, c.kind);
        EXPECT_EQ(c.type->Flags, c.flags);
        EXPECT_EQ(c.type->ValueSize, c.valueSize);
        // This one is an ASSERT because the next lines index row 0, which must exist even for a
        // class without a parent; its Parent is then null.
        ASSERT_EQ(c.type->Rttis.Count(), 1);
        EXPECT_EQ(c.type->Rttis[0].Parent, c.parent);
        EXPECT_EQ(c.type->Rttis[0].VirtualRoutines.Count(), 0);
        EXPECT_EQ(c.type->LocaleNames.Count(), 1);
        EXPECT_EQ(Text(c.type->LocaleNames[0]), Text(c.type->Name));
    }
    // Only the built-in constructors add their class to the scope.
    EXPECT_EQ(root.Members[0], object);
    EXPECT_EQ(root.Members[1], value);
    EXPECT_EQ(Text(plain->Name), u"Box");
    EXPECT_EQ(plain->Range().Begin.Line, 1);
    EXPECT_EQ(object->Range().Begin.Source, -1);

    // The reset restarts the count although classes numbered before it are still alive, so serials
    // are unique only between two resets.
    KScriptClass::ResetSerials();
    std::unique_ptr<KScriptClass> again(new KScriptClass(Lex(u"Again"), &root, false, false));
    EXPECT_EQ(again->Serial, 0);
}

// A slot's own members sit in its routine entry's tail: writing the entry part of a slot, as the
// declaration does through the entry it files, leaves them as they were.
TEST_F(ClassTest, WritingASlotsRoutineEntryKeepsTheSlotsOwnMembers) {
    std::unique_ptr<KScriptClass> box(new KScriptClass(Lex(u"Box"), &root, false, false));
    std::unique_ptr<KScriptObjRoutine> routine(Routine(box.get(), u"F", KScriptObjRoutine::DeclareVirtual));
    std::unique_ptr<KScriptObjRoutine> overriding(Routine(box.get(), u"G", KScriptObjRoutine::DeclareVirtual));
    KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
    // The slot's own members get recognisable values before the entry is written over it, so a
    // write that reaches too far shows up in the last three checks.
    slot.SlotIndex = 65535;
    slot.OverridePartOffset = -8;
    slot.OverridingRoutine = overriding.get();
    KScriptClass::KRoutineEnvelop entry;
    entry.Mark = KScriptClass::KMemberCommon::MarkAmbiguous;
    entry.PartOffset = 0x7FFFFFFF;
    entry.Routine = routine.get();
    entry.Access = KScriptClass::AccessPublic;
    entry.Flags = KScriptClass::EnvelopAccessible | KScriptClass::EnvelopHide;
    entry.Inherited = 1;
    // The cast selects the assignment of the entry type, which writes just the entry's members. A
    // raw copy of the entry's whole size could also run over slot members that share its tail.
    static_cast<KScriptClass::KRoutineEnvelop &>(slot) = entry;
    EXPECT_EQ(slot.Mark, KScriptClass::KMemberCommon::MarkAmbiguous);
    EXPECT_EQ(slot.PartOffset, 0x7FFFFFFF);
    EXPECT_EQ(slot.Routine, routine.get());
    EXPECT_EQ(slot.Access, KScriptClass::AccessPublic);
    EXPECT_EQ(slot.Flags, KScriptClass::EnvelopAccessible | KScriptClass::EnvelopHide);
    EXPECT_EQ(slot.Inherited, 1);
    EXPECT_EQ(slot.SlotIndex, 65535);
    EXPECT_EQ(slot.OverridePartOffset, -8);
    EXPECT_EQ(slot.OverridingRoutine, overriding.get());
}

TEST_F(ClassTest, ParentRecordsMoveWithTheirTablesWhenTheListGrows) {
    std::unique_ptr<KScriptClass> box(new KScriptClass(Lex(u"Box"), &root, false, false));
    std::unique_ptr<KScriptObjRoutine> routine(Routine(box.get(), u"F", KScriptObjRoutine::DeclareVirtual));
    KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
    slot.Routine = routine.get();
    box->Rttis[0].VirtualRoutines.Add(slot);
    box->Rttis[0].VirtualRoutines.OwnCount = 1;
    // The list has to grow far past its first few rows and move row 0. The nested table must
    // arrive with its routine pointer and its OwnCount, neither emptied nor shared with the old
    // place.
    for (int i = 0; i < 300; ++i) box->Rttis.Add(KScriptClass::KRtti());
    ASSERT_EQ(box->Rttis[0].VirtualRoutines.Count(), 1);
    EXPECT_EQ(box->Rttis[0].VirtualRoutines[0].Routine, routine.get());
    EXPECT_EQ(box->Rttis[0].VirtualRoutines.OwnCount, 1);
    // The slot is removed while `routine` still owns its object. Otherwise the class would find in
    // its table a routine that the unique_ptr, declared later and so destroyed first, has already
    // deleted.
    box->Rttis[0].VirtualRoutines.Delete(0);
}

TEST_F(ClassTest, DestructorIsTheTildeRoutineInSlotZero) {
    std::unique_ptr<KScriptClass> box(new KScriptClass(Lex(u"Box"), &root, false, false));
    EXPECT_EQ(box->GetDestructor(), nullptr);  // empty table

    // A plain pointer is enough: once the slot is in the table, the class owns the routine and
    // deletes it.
    KScriptObjRoutine *destructor = Routine(box.get(), u"~Box", KScriptObjRoutine::DeclareDestructor);
    KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
    slot.Routine = destructor;
    box->Rttis[0].VirtualRoutines.Add(slot);
    EXPECT_EQ(box->GetDestructor(), destructor);

    std::unique_ptr<KScriptClass> other(new KScriptClass(Lex(u"Other"), &root, false, false));
    KScriptObjRoutine *virtualRoutine = Routine(other.get(), u"Draw", KScriptObjRoutine::DeclareVirtual);
    slot.Routine = virtualRoutine;
    other->Rttis[0].VirtualRoutines.Add(slot);
    // Slot 0 is taken, but by an ordinary virtual routine. A filled slot is therefore not enough:
    // the routine in it must be a destructor.
    EXPECT_EQ(other->GetDestructor(), nullptr);

    // Dropping the only row leaves no table to look into. GetDestructor then throws instead of
    // returning null, so null means that row 0 exists but holds no destructor.
    other->Rttis.Decrease();
    EXPECT_THROW(other->GetDestructor(), EKListError);
    delete virtualRoutine;  // the rows that held it are gone
}

// Walks a class's own routines with NextRoutine and returns the kinds and names met.
std::vector<std::pair<int, std::u16string>> OwnRoutines(KScriptClass *type) {
    std::vector<std::pair<int, std::u16string>> met;
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = type;
    // The walk runs from the end of a list to its start, so the index begins one past the last
    // routine. With two routines it starts at 2 and the first entry looked at is number 1.
    cursor.Index = type->Routines.Count();
    while (NextRoutine(cursor)) {
        auto *entry = static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found);
        met.emplace_back(cursor.Kind, Text(entry->Routine->Name));
    }
    // When NextRoutine returns false it has also cleared the kind, which marks the cursor as used
    // up.
    EXPECT_EQ(cursor.Kind, KindNone);
    return met;
}

TEST_F(ClassTest, NextRoutineYieldsOwnRoutinesThenSlotZeroThenOwnStatics) {
    std::unique_ptr<KScriptClass> parent(new KScriptClass(Lex(u"A"), &root, false, false));
    std::unique_ptr<KScriptClass> child(new KScriptClass(Lex(u"B"), &root, false, false));
    EXPECT_TRUE(OwnRoutines(child.get()).empty());  // an empty table has no slot 0

    // Inherited entries in front of the own ones in every list.
    std::unique_ptr<KScriptObjRoutine> inherited(Routine(parent.get(), u"P"));
    std::unique_ptr<KScriptObjRoutine> inheritedStatic(Routine(parent.get(), u"S", KScriptObjRoutine::DeclareStatic));
    std::unique_ptr<KScriptObjRoutine> inheritedVirtual(Routine(parent.get(), u"V", KScriptObjRoutine::DeclareVirtual));
    std::unique_ptr<KScriptObjRoutine> destructor(
        Routine(child.get(), u"~B", KScriptObjRoutine::DeclareImplicitDestructor));
    // This reference points into row 0 and holds only while no row is added to Rttis, since growth
    // moves the records.
    auto &table = child->Rttis[0].VirtualRoutines;
    auto addSlot = [&table, &child](KScriptObjRoutine *routine, KScriptClass *declaring) {
        KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
        slot.Routine = routine;
        // The flag alone tells own slots from copied ones. In the entries added to the other two
        // lists, the last value plays the same part: 1 is inherited, 0 is own.
        slot.Inherited = declaring != child.get() ? 1 : 0;
        table.Add(slot);
    };
    child->Routines.Add({{}, 0, inherited.get(), 1, 1, 1});
    child->StaticRoutines.Add({{}, 0, inheritedStatic.get(), 1, 1, 1});
    addSlot(destructor.get(), child.get());
    addSlot(inheritedVirtual.get(), parent.get());
    // P, S and V are all flagged as inherited and passed over, which leaves just the destructor in
    // slot 0.
    EXPECT_EQ(OwnRoutines(child.get()), (std::vector<std::pair<int, std::u16string>>{{61, u"~B"}}));

    std::unique_ptr<KScriptObjRoutine> own1(Routine(child.get(), u"F"));
    std::unique_ptr<KScriptObjRoutine> own2(Routine(child.get(), u"G"));
    std::unique_ptr<KScriptObjRoutine> ownVirtual(Routine(child.get(), u"W", KScriptObjRoutine::DeclareVirtual));
    std::unique_ptr<KScriptObjRoutine> ownStatic(Routine(child.get(), u"T", KScriptObjRoutine::DeclareStatic));
    child->Routines.Add({{}, 0, own1.get(), 1, 1, 0});
    child->Routines.Add({{}, 0, own2.get(), 1, 1, 0});
    addSlot(ownVirtual.get(), child.get());
    child->StaticRoutines.Add({{}, 0, ownStatic.get(), 1, 1, 0});
    // Each list is read backwards: G before F, then W in slot 2, past the inherited V in slot 1,
    // down to ~B in slot 0. The statics come last, although their kind, 60, lies between the other
    // two.
    EXPECT_EQ(OwnRoutines(child.get()), (std::vector<std::pair<int, std::u16string>>{
                                            {59, u"G"}, {59, u"F"}, {61, u"W"}, {61, u"~B"}, {60, u"T"}}));

    KScriptLookup exhausted;
    exhausted.Class = child.get();
    // No kind was set on this cursor, the state in which a finished walk leaves it. Asking for
    // more is an error and not another false.
    EXPECT_THROW(NextRoutine(exhausted), EKUnexpectedExecutionPoint);
    // The lists borrow the routines; the unique pointers delete them.
    child->Routines.SetCount(0);
    child->StaticRoutines.SetCount(0);
    table.SetCount(0);
}

}  // namespace
