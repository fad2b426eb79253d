// What a class deletes when it goes: what it declared itself, exactly once, and the parsed types of
// generics and of the classes nested in them.
#include "ModelTestSupport.h"
#include <utility>

namespace {

// Each test builds a tree of classes under a heap namespace, deletes it and compares counters with
// the number of objects it handed over. Parsed types count their own deletion, and routines are
// counted through the block they own as body. A total that is too low means something leaked, and
// one that is too high means something was deleted twice. `root` is a plain pointer because the
// test must delete it itself to read the counters afterwards.
class DestructionTest : public ModelTest {
protected:
    // Gives `type` one member of every kind that holds a parsed type, each declared by `type`.
    void FillWithParsedTypes(KScriptClass *type) {
        type->Rttis[0].Parent = Parsed();
        type->Partials.Add(KScriptClass::KPartial());
        type->Partials[0].Ancestors.Add({EmptyLexeme, Parsed()});
        KScriptClass::KField field;
        field.Declaration->Type = Parsed();
        // DeclaringClass and NameOwner are set together: this class both declares the field and
        // owns the name string allocated on the next line. A copy made for an instance changes
        // only the first of them.
        field.Declaration->DeclaringClass = field.Declaration->NameOwner = type;
        field.Declaration->Name = new UString(u"f");
        field.Declaration->Initializer =
            new KObjectPtrOwner<KScriptObj *>(new CountedType(deletions, u"0", KindParsedExp));
        type->Fields.Add(field);
        KScriptClass::KField staticField;
        staticField.Declaration->DeclaringClass = staticField.Declaration->NameOwner = type;
        staticField.Declaration->Name = new UString(u"s");
        // The type of this field is an expression node, not a type node. It still counts among the
        // types that ReleaseParsedTypes deletes, unlike the initialiser above, which has the same
        // kind.
        staticField.Declaration->Type = new CountedType(deletions, u"E", KindParsedExp);
        type->StaticFields.Add(staticField);

        KScriptClass::KProperty property;
        property.Declaration->Type = Parsed();
        property.Declaration->DeclaringClass = property.Declaration->NameOwner = type;
        property.Declaration->Name = new UString(u"p");
        property.Declaration->Read = Routine(type, u"p", KScriptObjRoutine::DeclarePlain, Parsed());
        type->Properties.Add(property);
        KScriptClass::KIndexer indexer;
        indexer.ValueType = Parsed();
        indexer.DeclaringClass = type;
        indexer.Write = Routine(type, u"i", KScriptObjRoutine::DeclareIndexerAccessor);
        AddParameter(*indexer.Write, Lex(u"v"), Parsed());
        type->Indexers.Add(indexer);

        KScriptObjRoutine *method = Routine(type, u"m", KScriptObjRoutine::DeclarePlain, Parsed());
        method->Body = new KScriptObjBlock(Lex(u"{"), method, *method);
        // The body must exist before this, since the local is entered in the routine's table and
        // tied to the block that declares it.
        PrepareBlockForLocal(*method->Body);
        AddLocalVariable(method->Locals, Parsed(), Lex(u"x"), method->Body);
        type->Routines.Add({{}, 0, method, 1, 1, 0});
        type->StaticRoutines.Add({{}, 0, Routine(type, u"s", KScriptObjRoutine::DeclareStatic, Parsed()), 1, 1, 0});
        // The destructor is added before the other virtual routine so that it lands in slot 0.
        AddSlot(type, Routine(type, u"~G", KScriptObjRoutine::DeclareDestructor), type);
        KScriptObjRoutine *virtualRoutine = Routine(type, u"v", KScriptObjRoutine::DeclareVirtual);
        AddParameter(*virtualRoutine, Lex(u"a"), Parsed());
        AddSlot(type, virtualRoutine, type);
    }
    // One each for the parent, the ancestor, the field's type, its initialiser, the static field,
    // the property, the property's reader, the indexer, its writer's parameter, the method's
    // result, its local, the static routine's result and the virtual routine's parameter. Change
    // this number together with the fill above.
    static constexpr int ParsedTypesPerFill = 13;
    void DeleteParentAndChild(bool childFirst);

    // The object belongs to whatever member the caller stores it in; nothing here keeps track of
    // it.
    KScriptObj *Parsed() { return new CountedType(deletions); }

    static void AddSlot(KScriptClass *type, KScriptObjRoutine *routine, KScriptClass *declaring) {
        KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
        slot.Routine = routine;
        // A slot declared by another class is marked as inherited, which keeps `type` from
        // deleting a routine that is not its own.
        slot.Inherited = declaring != type ? 1 : 0;
        type->Rttis[0].VirtualRoutines.Add(slot);
    }

    KScriptNamespace *root = new KScriptNamespace(EmptyLexeme, nullptr, UString(u"Root"));
    int deletions = 0;
};

TEST_F(DestructionTest, AGenericDeletesItsParsedTypesAndThoseOfItsNestedClassesAndEventsOnce) {
    auto *generic = new KScriptClass(Lex(u"G"), root, false, true);
    root->Members.Add(generic);
    generic->TemplateParams.Add({0, Lex(u"T"), nullptr, 0});
    FillWithParsedTypes(generic);

    // The middle class holds no parsed type itself. The types of the class inside it are reached
    // only if the deletion goes down through every level.
    auto *nested = new KScriptClass(Lex(u"N"), generic, false, false);
    generic->Classes.Add({{}, nested, generic, 1, 1});
    auto *deeper = new KScriptClass(Lex(u"D"), nested, false, false);
    nested->Classes.Add({{}, deeper, nested, 1, 1});
    FillWithParsedTypes(deeper);
    KScriptClass *event = KScriptClass::ConstructWithKind(KindEvent, Lex(u"E"), generic, nullptr, 0, false);
    event->Rttis[0].Parent = Parsed();
    generic->Events.Add({{}, event, generic, 1, 1});

    // An instance shares the generic's field (name, type, initialiser) and routine body.
    auto *instance = new KScriptClass(Lex(u"G"), root, false, false);
    generic->Instances.Add(instance);
    instance->TemplateOrigin = generic;
    // The same pointer now sits in two classes. Only the generic may delete it, or the count would
    // exceed the expected total.
    instance->Rttis[0].Parent = generic->Rttis[0].Parent;
    KScriptClass::KField shared = generic->Fields[0];
    // A fresh declaration is put in before the contents are copied, so that setting DeclaringClass
    // on the instance's field leaves the generic's alone. NameOwner is copied as it is and goes on
    // naming the generic.
    shared.Declaration = {};
    *shared.Declaration = *std::as_const(generic->Fields[0].Declaration);
    shared.Declaration->DeclaringClass = instance;
    instance->Fields.Add(shared);
    KScriptObjRoutine *clone = Routine(instance, u"m");
    // The clone is a routine of its own, but its body is the generic's. Deleting the instance must
    // not delete that block a second time.
    clone->Body = generic->Routines[0].Routine->Body;
    instance->Routines.Add({{}, 0, clone, 1, 1, 0});

    // Two filled classes and the event's parent: 2 * 13 + 1 = 27. The instance adds nothing, as
    // all it holds is shared.
    const int expected = 2 * ParsedTypesPerFill + 1;
    delete root;
    EXPECT_EQ(deletions, expected);
}

TEST_F(DestructionTest, AClassWhoseParsedTypesWereReleasedDeletesNoneAgain) {
    auto *type = new KScriptClass(Lex(u"C"), root, false, false);
    root->Members.Add(type);
    FillWithParsedTypes(type);
    type->ReleaseParsedTypes();
    EXPECT_EQ(deletions, ParsedTypesPerFill - 1);  // the initialiser is no type: its holder goes with the field
    // The types released above must not be touched again. Just the initialiser is left, which
    // takes the count from 12 to 13.
    delete root;
    EXPECT_EQ(deletions, ParsedTypesPerFill);
}

// A parent and a child holding copies of the parent's routine entries, deleted child first or, as
// the namespace does, parent first: each deletes exactly its own routines, and the child finds its
// own entries without reading the routines of a parent that is gone.
void DestructionTest::DeleteParentAndChild(bool childFirst) {
    auto *parent = new KScriptClass(Lex(u"A"), root, false, false);
    auto *child = new KScriptClass(Lex(u"B"), root, false, false);
    root->Members.Add(parent);
    root->Members.Add(child);
    // Separate counters show which class's routines went, so a child that deletes one of its
    // parent's is caught even if the sum happens to fit.
    int parentRoutines = 0, childRoutines = 0;
    auto counted = [](int &counter, KScriptClass *owner, const char16_t *name, int kind) {
        KScriptObjRoutine *routine = Routine(owner, name, kind);
        routine->Body = new CountedBlock(counter, *routine);
        return routine;
    };
    KScriptObjRoutine *inheritedMethod = counted(parentRoutines, parent, u"m", -1);
    KScriptObjRoutine *inheritedStatic = counted(parentRoutines, parent, u"s", 23);
    KScriptObjRoutine *inheritedVirtual = counted(parentRoutines, parent, u"v", 24);
    parent->Routines.Add({{}, 0, inheritedMethod, 1, 1, 0});
    parent->StaticRoutines.Add({{}, 0, inheritedStatic, 1, 1, 0});
    AddSlot(parent, counted(parentRoutines, parent, u"~A", 65), parent);
    AddSlot(parent, inheritedVirtual, parent);

    // The child after pass 1: the parent's entries in front of its own.
    child->Routines.Add({{}, 0, inheritedMethod, 1, 1, 1});
    child->Routines.Add({{}, 0, counted(childRoutines, child, u"n", -1), 1, 1, 0});
    child->StaticRoutines.Add({{}, 0, inheritedStatic, 1, 1, 1});
    child->StaticRoutines.Add({{}, 0, counted(childRoutines, child, u"t", 23), 1, 1, 0});
    AddSlot(child, counted(childRoutines, child, u"~B", 65), child);
    // The inherited slot lies between own ones, at index 1, so the child must check every slot and
    // cannot stop at the first foreign one.
    AddSlot(child, inheritedVirtual, parent);
    AddSlot(child, counted(childRoutines, child, u"w", 24), child);
    AddSlot(child, counted(childRoutines, child, u"x", 24), child);

    if (childFirst) {
        // The child was added last, so this takes it out of the namespace without deleting it.
        // Without this step `delete root` would delete it again.
        root->Members.Decrease();
        delete child;
        EXPECT_EQ(childRoutines, 5);
        EXPECT_EQ(parentRoutines, 0);
    }
    delete root;
    // The child's five are n, t, ~B, w and x, and the parent's four are m, s, ~A and v. The totals
    // are the same in both orders.
    EXPECT_EQ(childRoutines, 5);
    EXPECT_EQ(parentRoutines, 4);
}

TEST_F(DestructionTest, AClassDeletesOnlyItsOwnRoutinesAndSlotZero) { DeleteParentAndChild(true); }
TEST_F(DestructionTest, AChildDeletedAfterItsParentDeletesOnlyItsOwnRoutines) { DeleteParentAndChild(false); }

TEST_F(DestructionTest, AClassWithoutADestructorWalksItsTableDownToSlotZero) {
    auto *type = new KScriptClass(Lex(u"C"), root, false, false);
    root->Members.Add(type);
    int routines = 0;
    // With no destructor, v takes slot 0. A walk that kept that slot for a destructor would miss
    // it and count 1 instead of 2.
    for (const char16_t *name : {u"v", u"w"}) {
        KScriptObjRoutine *routine = Routine(type, name, 24);
        routine->Body = new CountedBlock(routines, *routine);
        AddSlot(type, routine, type);
    }
    delete root;
    EXPECT_EQ(routines, 2);
}

}  // namespace
