// Instances of generic classes: the copies of the member lists, cloned routines, template
// arguments, and what an instance owns (each shared object is deleted exactly once).
#include "ModelTestSupport.h"
#include "model/MemberLookup.h"
#include "model/ScriptEvent.h"

namespace {

// Keeps a namespace with one generic class `List<T>` and two counters. Tests build instances from
// the generic, then delete the namespace and compare the counters with the number of objects they
// put in.
class GenericInstanceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        generic = NewGeneric(u"List");
    }
    // Tests that check deletions delete `root` themselves and set it to null, which makes this
    // second delete harmless. A test that forgets the null would delete the tree twice.
    void TearDown() override {
        delete root;
        ModelTest::TearDown();
    }

    // The class is generic because of the last constructor argument; its parameter is added
    // separately with a name and no argument type. Further parameters can be added by the test, as
    // for `Pair<K, V>`.
    KScriptClass *NewGeneric(const char16_t *name, const char16_t *parameter = u"T") {
        auto *type = new KScriptClass(Lex(name), root, false, true);
        root->Members.Add(type);
        type->TemplateParams.Add({0, Lex(parameter), nullptr, 0});
        return type;
    }

    // A new instance of `of`, owned by it, with the given arguments.
    KScriptClass *Instance(KScriptClass *of, std::initializer_list<KScriptDataType *> arguments = {}) {
        // The instance is built before it is listed, so a construction that throws leaves
        // `Instances` untouched. The arguments come last, which means that the copying itself runs
        // without them.
        KScriptClass *instance = KScriptClass::ConstructInstance(of, root, messages);
        of->Instances.Add(instance);
        for (KScriptDataType *argument : arguments) instance->TemplateParams.Add({0, EmptyLexeme, argument, 0});
        return instance;
    }

    // A routine of `owner` whose body counts its deletions.
    KScriptObjRoutine *WithBody(KScriptObjRoutine *routine) {
        // The block reports to `bodies`, so a body shared by a routine and its clones must raise
        // that counter by one only.
        routine->Body = new CountedBlock(bodies, *routine);
        return routine;
    }

    // Each call makes a new object that reports to `deletions`; whoever receives it has to see to
    // its release.
    KScriptObj *Parsed(int kind = KindParsedType) { return new CountedType(deletions, u"T", kind); }

    // Gives `type` one member of each list that the instance copies, all declared by `type`.
    void FillMembers(KScriptClass *type) {
        type->Flags = KScriptClass::FlagPartial;
        auto *nested = new KScriptClass(Lex(u"N"), type, false, false);
        // The access value 2 differs from that of the other entries, so a test can tell that it
        // was carried over and not defaulted.
        type->Classes.Add({{}, nested, type, 2, 1});
        KScriptClass::KField field;
        field.Declaration->Position = Lex(u"f");
        field.Declaration->Type = Parsed();
        field.Declaration->DeclaringClass = field.Declaration->NameOwner = type;
        field.Declaration->Name = new UString(u"f");
        field.Access = 3;
        field.Flags = 1;
        type->Fields.Add(field);
        // Copying a field copies the handle to its declaration, not the declaration. Without the
        // fresh one set next, the writes below would change `f` as well and lose its name and
        // type.
        KScriptClass::KField staticField = field;
        staticField.Declaration = {};  // a declaration of its own
        staticField.Declaration->Position = Lex(u"f");
        staticField.Declaration->DeclaringClass = staticField.Declaration->NameOwner = type;
        staticField.Declaration->Name = new UString(u"s");
        staticField.Declaration->Type = Parsed();
        type->StaticFields.Add(staticField);
        KScriptClass::KProperty property;
        property.Declaration->Type = Parsed();
        property.Declaration->DeclaringClass = property.Declaration->NameOwner = type;
        property.Declaration->Name = new UString(u"p");
        // The accessor is reachable only through the property, and it brings a body and a parsed
        // result type of its own, apart from the property's type.
        property.Declaration->Read = WithBody(Routine(type, u"p", KScriptObjRoutine::DeclarePlain, Parsed()));
        type->Properties.Add(property);
        KScriptClass::KIndexer indexer;
        indexer.ValueType = Parsed();
        indexer.DeclaringClass = type;
        indexer.Write = WithBody(Routine(type, u"i", KScriptObjRoutine::DeclareIndexerAccessor));
        type->Indexers.Add(indexer);
        type->Routines.Add({{}, 4, WithBody(Routine(type, u"m")), 1, 1, 0});
        type->StaticRoutines.Add({{}, 0, WithBody(Routine(type, u"s", KScriptObjRoutine::DeclareStatic)), 3, 1, 0});
        type->Rttis[0].Parent = Parsed();
        // A virtual routine stands in the slot table of the parent row, not in `Routines`, so the
        // instance has to clone it from there.
        KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
        slot.Routine = WithBody(Routine(type, u"v", KScriptObjRoutine::DeclareVirtual));
        type->Rttis[0].VirtualRoutines.Add(slot);
        // Marks the one slot as introduced by this class itself; the count must agree with the
        // slots added above.
        type->Rttis[0].VirtualRoutines.OwnCount = 1;
    }
    // One body each for the property's read accessor, the indexer's write accessor, `m`, `s` and
    // `v`.
    static constexpr int BodiesPerFill = 5;
    // One each for the two fields, the property, its accessor's result, the indexer's value and
    // the parent. A new member in FillMembers has to be reflected in these two counts.
    static constexpr int ParsedTypesPerFill = 6;

    // Held by a plain pointer, not by value, so that a test can destroy the whole tree midway and
    // look at the counters while the fixture still lives.
    KScriptNamespace *root = new KScriptNamespace(EmptyLexeme, nullptr, UString(u"Root"));
    KScriptClass *generic = nullptr;
    int deletions = 0;
    int bodies = 0;
};

// The class part of an enum that counts its deletions.
class CountedEnum : public KScriptClass {
public:
    // Built as a class of kind enum, so the list treats it like a real one while its destructor
    // can count. The counter is held by reference and must outlive the tree.
    CountedEnum(int &deletions, KScriptNamed *scope)
        : KScriptClass(KindEnum, Lex(u"E"), scope, nullptr, 4, true), deletions(deletions) {}
    ~CountedEnum() override { ++deletions; }

private:
    int &deletions;
};

// The capacity is compared with the source's count, not with its capacity: a list grown by Add may
// have spare room, and the copy must not inherit it.
template <class List> void ExpectExactCopy(const List &copy, const List &source, const char *name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(copy.Count(), source.Count());
    EXPECT_EQ(copy.Capacity(), source.Count());
}

TEST_F(GenericInstanceTest, AnInstanceCopiesEveryListWithExactCapacityUnmarkedAndDeclaredByItself) {
    FillMembers(generic);
    generic->Routines[0].Mark = 7;  // a mark never reaches a copy
    // NextSerial is the number the next constructed class will get, so reading it here fixes the
    // values expected for the copies.
    const int serial = KScriptClass::NextSerial;
    KScriptClass *instance = Instance(generic);

    EXPECT_EQ(Text(instance->Name), u"List");
    EXPECT_EQ(instance->LocaleNames.Count(), 1);
    EXPECT_EQ(instance->TemplateOrigin, generic);
    EXPECT_EQ(instance->Flags, KScriptClass::FlagPartial);
    EXPECT_EQ(instance->Scope, root);
    EXPECT_EQ(instance->ObjectKind, KindClass);
    // Arguments are added by the caller after construction and none were given, so the list is
    // empty. The instance is not generic even though its origin is.
    EXPECT_EQ(instance->TemplateParams.Count(), 0);
    EXPECT_FALSE(instance->IsGeneric());
    EXPECT_EQ(instance->Serial, serial + 1);  // the nested copy is numbered first
    ExpectExactCopy(instance->Classes, generic->Classes, "classes");
    ExpectExactCopy(instance->Fields, generic->Fields, "fields");
    ExpectExactCopy(instance->StaticFields, generic->StaticFields, "static fields");
    ExpectExactCopy(instance->Properties, generic->Properties, "properties");
    ExpectExactCopy(instance->Indexers, generic->Indexers, "indexers");
    ExpectExactCopy(instance->Routines, generic->Routines, "routines");
    ExpectExactCopy(instance->StaticRoutines, generic->StaticRoutines, "static routines");
    ExpectExactCopy(instance->Rttis, generic->Rttis, "parent records");
    ExpectExactCopy(instance->Rttis[0].VirtualRoutines, generic->Rttis[0].VirtualRoutines, "slots");

    const KScriptClass::KClassEnvelop &nested = instance->Classes[0];
    EXPECT_EQ(nested.DeclaringClass, instance);
    EXPECT_EQ(nested.Access, 2);
    // A nested class is not shared but copied as an instance of the generic's nested class, with
    // the new instance as its scope.
    EXPECT_EQ(nested.Class->TemplateOrigin, generic->Classes[0].Class);
    EXPECT_EQ(nested.Class->Scope, instance);
    EXPECT_EQ(nested.Class->Serial, serial);

    const KScriptClass::KField &field = instance->Fields[0];
    // The copy has no place in the source: its text pointer is null and its source index is -1.
    EXPECT_EQ(field.Declaration->Position->Begin.Pointer, nullptr);
    EXPECT_EQ(field.Declaration->Position->Begin.Source, -1);
    EXPECT_EQ(field.DeclaringClass(), instance);
    // The name stays the property of the generic although the instance now declares the field.
    // This split lets both point to the same string without deleting it twice.
    EXPECT_EQ(field.Declaration->NameOwner, generic);
    EXPECT_EQ(field.Declaration->Name, generic->Fields[0].Declaration->Name);
    EXPECT_EQ(field.Declaration->Type, generic->Fields[0].Declaration->Type);
    EXPECT_FALSE(field.Declaration.SameAs(generic->Fields[0].Declaration));  // the instance resolves its own
    EXPECT_EQ(field.Access, 3);
    EXPECT_EQ(field.Flags, 1);

    const KScriptClass::KRoutineEnvelop &method = instance->Routines[0];
    EXPECT_EQ(method.DeclaringClass(), instance);
    EXPECT_EQ(method.PartOffset, 4);
    EXPECT_EQ(method.Mark, 0);
    // The routine is a clone, since its scope and this type differ per instance; position in the
    // part and access are carried over from the entry.
    EXPECT_NE(method.Routine, generic->Routines[0].Routine);
    EXPECT_EQ(method.Routine->Scope, instance);
    EXPECT_EQ(instance->StaticRoutines[0].Access, 3);
    EXPECT_EQ(instance->Indexers[0].DeclaringClass, instance);
    EXPECT_NE(instance->Indexers[0].Write, nullptr);
    EXPECT_EQ(instance->Indexers[0].Read, nullptr);
    EXPECT_EQ(instance->Indexers[0].ValueType, generic->Indexers[0].ValueType);

    const KScriptClass::KRtti &row = instance->Rttis[0];
    EXPECT_EQ(row.OwningClass, instance);
    // A class's parsed parent is shared by pointer with the generic, while the row and its slots
    // belong to the instance.
    EXPECT_EQ(row.Parent, generic->Rttis[0].Parent);
    EXPECT_EQ(row.VirtualRoutines.OwnCount, 1);
    EXPECT_EQ(row.VirtualRoutines.Items()[0].DeclaringClass(), instance);
    EXPECT_NE(row.VirtualRoutines.Items()[0].Routine, generic->Rttis[0].VirtualRoutines.Items()[0].Routine);
}

TEST_F(GenericInstanceTest, AnInstanceOfAGenericWithoutMembersHasEmptyListsAndOneParentRow) {
    // The parent row exists in a class without members too, so it is the one list expected to be
    // filled; the others must not even allocate room.
    generic->Rttis[0].Parent = Parsed();
    KScriptClass *instance = Instance(generic);
    EXPECT_EQ(instance->Classes.Capacity(), 0);
    EXPECT_EQ(instance->Events.Capacity(), 0);
    EXPECT_EQ(instance->Enums.Capacity(), 0);
    EXPECT_EQ(instance->Fields.Capacity(), 0);
    EXPECT_EQ(instance->Routines.Capacity(), 0);
    EXPECT_EQ(instance->Rttis.Count(), 1);
    EXPECT_EQ(instance->Rttis.Capacity(), 1);
    EXPECT_EQ(instance->Rttis[0].VirtualRoutines.Capacity(), 0);
    EXPECT_EQ(instance->Partials.Count(), 0);
    EXPECT_EQ(instance->IndexedNames.Count(), 0);
}

TEST_F(GenericInstanceTest, DestroyingAGenericWithInstancesDeletesEveryBodyAndParsedTypeOnce) {
    FillMembers(generic);
    // The returned pointers are not needed: the generic lists its instances, and deleting `root`
    // reaches them through it.
    Instance(generic);
    Instance(generic);
    EXPECT_EQ(generic->Instances.Count(), 2);
    delete root;
    root = nullptr;
    // Two instances cloned the routines and shared the types, yet the totals are those of a single
    // FillMembers call. A higher count would mean a double delete, a lower one a leak.
    EXPECT_EQ(bodies, BodiesPerFill);
    EXPECT_EQ(deletions, ParsedTypesPerFill);
}

TEST_F(GenericInstanceTest, InstancesShareTheGenericsEnumWhichIsDeletedOnce) {
    auto *enumType = new CountedEnum(deletions, generic);
    // Both class columns name the generic here; in the copies they part.
    generic->Enums.Add({{}, enumType, generic, generic, 3, 1});

    KScriptClass *first = Instance(generic);
    KScriptClass *second = Instance(generic);
    for (KScriptClass *instance : {first, second}) {
        const KScriptClass::KEnumEnvelop &entry = instance->Enums[0];
        EXPECT_EQ(entry.Enum, enumType);
        // The holder is the class whose list contains the entry, the owner the one that declared
        // the enum. Only the owner deletes it, which is why the two instances and the generic
        // together delete it once.
        EXPECT_EQ(entry.HolderClass, instance);
        EXPECT_EQ(entry.OwnerClass, generic);
        EXPECT_EQ(entry.Access, 3);
    }
    delete root;
    root = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST_F(GenericInstanceTest, APropertyWithAReadAccessorOnlyGetsACloneThatSharesTheBody) {
    KScriptClass *argument = KScriptClass::ConstructBuiltinReference(u"int", root, nullptr);
    KScriptObj *resultType = Parsed();
    KScriptObj *indexType = Parsed();
    // A plain routine with a result starts with the result and this, so the parameter added next
    // stands at index 2.
    KScriptObjRoutine *read = WithBody(Routine(generic, u"P", KScriptObjRoutine::DeclarePlain, resultType));
    AddParameter(*read, Lex(u"i"), indexType);
    KScriptClass::KProperty property;
    property.Declaration->DeclaringClass = property.Declaration->NameOwner = generic;
    property.Declaration->Name = new UString(u"P");
    property.Declaration->Read = read;
    generic->Properties.Add(property);

    KScriptClass *instance = Instance(generic, {argument});
    const KScriptClass::KProperty &copy = instance->Properties[0];
    ASSERT_NE(copy.Declaration->Read, nullptr);
    EXPECT_EQ(copy.Declaration->Write, nullptr);
    EXPECT_EQ(copy.Declaration->Name, property.Declaration->Name);
    EXPECT_EQ(copy.Declaration->NameOwner, generic);
    const KScriptObjRoutine &clone = *copy.Declaration->Read;
    EXPECT_EQ(clone.ObjectKind, KindFunction);
    ASSERT_EQ(clone.Count(), 3);
    EXPECT_EQ(clone.At(0).Type, resultType);
    EXPECT_EQ(clone.At(1).Type, instance);
    // Only the this entry is replaced by the instance; the result and the index keep the generic's
    // type objects.
    EXPECT_EQ(clone.At(2).Type, indexType);
    EXPECT_EQ(read->At(1).Type, generic);  // the generic's own routine keeps its this type

    // Deleting the instance leaves the generic's body intact.
    generic->Instances.Decrease();
    // The instance was taken off the generic's list first, since the generic would otherwise
    // delete it again with `root`.
    delete instance;
    EXPECT_EQ(bodies, 0);
    EXPECT_EQ(deletions, 0);
    delete root;
    root = nullptr;
    EXPECT_EQ(bodies, 1);
    // The result type and the index type, both owned by the generic's routine.
    EXPECT_EQ(deletions, 2);
}

TEST_F(GenericInstanceTest, CloneRoutineCopiesEntriesWithoutOwningThemAndKeepsTheKind) {
    using R = KScriptObjRoutine;
    // Receives the clones, so that they are released together with the tree. The routines from the
    // cases are added to the generic only after this point and are therefore not cloned by the
    // construction.
    KScriptClass *instance = Instance(generic);
    struct Case {
        int kind;
        bool withResult;
        int thisAt;  // -1: no this parameter
    } cases[] = {{R::DeclarePlain, true, 1},
                 {R::DeclarePlain, false, 0},
                 {R::DeclareStatic, true, -1},
                 {R::DeclareStatic, false, -1},
                 {R::DeclareOperator, true, -1}};
    // The this parameter follows the result: index 1 with a result, 0 without. Static routines and
    // operators have none, so their clones must keep each type unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        KScriptObjRoutine *source = Routine(generic, u"r", c.kind, c.withResult ? Parsed() : nullptr);
        // An extra flag is set so that the comparison below shows the flags being copied and not
        // worked out anew from the kind.
        source->Flags |= KScriptObjRoutine::FlagImplicitCast;
        source->Body = new KScriptObjBlock(Lex(u"{"), source, *source);
        // The block has to be prepared before a local variable can be added to it.
        PrepareBlockForLocal(*source->Body);
        AddLocalVariable(source->Locals, Parsed(), Lex(u"x"), source->Body);
        generic->Routines.Add({{}, 0, source, 1, 1, 0});

        KScriptObjRoutine *clone = CloneRoutine(source, instance);
        // Handing the clone to the instance puts source and clone in the same tree, so the final
        // delete also tests that a shared body is deleted only once.
        instance->Routines.Add({{}, 0, clone, 1, 1, 0});
        EXPECT_EQ(clone->ObjectKind, source->ObjectKind);
        EXPECT_EQ(Text(clone->Name), u"r");
        EXPECT_EQ(clone->LocaleNames.Count(), 1);
        EXPECT_EQ(clone->Flags, source->Flags);
        EXPECT_EQ(clone->Body, source->Body);
        EXPECT_NE(clone->Sequence, source->Sequence);
        EXPECT_EQ(clone->CodePosition, -1);
        EXPECT_EQ(clone->Count(), source->Count());
        // A static routine without result has no parameters at all, and its clone gets no list
        // instead of an empty one.
        if (source->Count() == 0) {
            EXPECT_EQ(clone->List, nullptr);
        } else {
            EXPECT_FALSE(clone->List->OwnsNames);
            EXPECT_EQ(clone->List->Capacity(), source->Count());
        }
        for (int i = 0; i < clone->Count(); ++i) {
            EXPECT_EQ(clone->At(i).Name, source->At(i).Name);
            // The entries still name the source routine as owner and the list does not own its
            // names, so destroying the clone leaves the names and types to the source.
            EXPECT_EQ(clone->At(i).Owner, source);
            EXPECT_EQ(clone->At(i).Type, i == c.thisAt ? instance : source->At(i).Type);
        }
        ASSERT_EQ(clone->Locals.Count(), 1);
        EXPECT_FALSE(clone->Locals.List->OwnsNames);
        EXPECT_EQ(clone->Locals.At(0).Name, source->Locals.At(0).Name);
        // The local's owner is the shared body, which is the same block for source and clone.
        EXPECT_EQ(clone->Locals.At(0).Owner, source->Body);
    }
    delete root;
    root = nullptr;
    // Three of the five cases have a result type, and each case adds one local.
    EXPECT_EQ(deletions, 3 + 5);  // the result types and the locals' types, once each
}

TEST_F(GenericInstanceTest, EachInstanceHasItsOwnInitialiserHolderAndDeletesOnlyWhatItPutThere) {
    KScriptObj *expression = Parsed(KindParsedExp);
    KScriptClass::KField field;
    field.Declaration->DeclaringClass = field.Declaration->NameOwner = generic;
    field.Declaration->Name = new UString(u"n");
    field.Declaration->Type = Parsed();
    // The declaration points to a holder and the holder to the expression. An instance gets a
    // holder of its own around the same expression, so one can be refilled without the others
    // noticing.
    field.Declaration->Initializer = new KObjectPtrOwner<KScriptObj *>(expression);
    generic->Fields.Add(field);

    KScriptClass *first = Instance(generic);
    KScriptClass *second = Instance(generic);
    KScriptClass::KField &firstCopy = first->Fields[0];
    KScriptClass::KField &secondCopy = second->Fields[0];
    EXPECT_NE(firstCopy.Declaration->Initializer, field.Declaration->Initializer);
    EXPECT_NE(firstCopy.Declaration->Initializer, secondCopy.Declaration->Initializer);
    EXPECT_EQ(firstCopy.Declaration->Initializer->Get(), expression);
    EXPECT_EQ(secondCopy.Declaration->Initializer->Get(), expression);

    // Pass 2 compiles the first instance's initialiser in place, without deleting the shared one.
    int compiled = 0;
    // Release lets go of the shared expression without deleting it. Calling Reset alone would
    // delete it while the generic and the second instance still point to it.
    firstCopy.Declaration->Initializer->Release();
    firstCopy.Declaration->Initializer->Reset(new CountedType(compiled, u"c", KindBuiltExp));
    EXPECT_EQ(secondCopy.Declaration->Initializer->Get(), expression);

    delete root;
    root = nullptr;
    EXPECT_EQ(deletions, 2);  // the field's type and the shared expression
    // The compiled expression was put in by the first instance and is deleted with it, while the
    // shared one is left to the generic.
    EXPECT_EQ(compiled, 1);
}

TEST_F(GenericInstanceTest, AGenericNestedInAGenericIsReportedAtItsName) {
    auto *middle = new KScriptClass(Lex(u"C"), generic, false, false);
    auto *nested = new KScriptClass(Lex(u"H", 3), middle, false, true);
    nested->TemplateParams.Add({0, Lex(u"U"), nullptr, 0});
    // Builds List<T>.C.H<U>: the offending class is two levels down, with an ordinary class
    // between, so the check has to look below the direct members.
    generic->Classes.Add({{}, middle, generic, 1, 1});
    middle->Classes.Add({{}, nested, middle, 1, 1});
    const int serial = KScriptClass::NextSerial;
    EXPECT_THROW(KScriptClass::ConstructInstance(generic, root, messages), KScriptParseError);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(Text(messages[0].Text),
              u"Обобщённый класс 'List<T>.C.H<U>' не может быть вложен в обобщённый класс 'List<T>'");
    EXPECT_EQ(messages[0].Lexeme.Begin.Line, 3);
    // The failed construction used up no serial number and left the generic's instance list empty,
    // so it has no effect beyond the message.
    EXPECT_EQ(KScriptClass::NextSerial, serial);
    EXPECT_EQ(generic->Instances.Count(), 0);
}

TEST_F(GenericInstanceTest, FindTemplateArgumentAnswersOnlyForParametersWithArguments) {
    KScriptClass *argument = KScriptClass::ConstructBuiltinReference(u"int", root, nullptr);
    KScriptClass *pair = NewGeneric(u"Pair", u"K");
    pair->TemplateParams.Add({0, Lex(u"V"), nullptr, 0});
    KScriptClass *list = Instance(generic, {argument});
    // Pair has two parameters but only one argument, so `K` can be answered and `V` cannot.
    KScriptClass *partial = Instance(pair, {argument});
    KScriptClass *bare = Instance(generic);  // its arguments not given yet
    struct Case {
        KScriptClass *instance;
        const char16_t *name;
        int kind;
    } cases[] = {
        {list, u"T", KindClass},    {list, u"U", KindNone},    {list, u"TT", KindNone},
        {partial, u"K", KindClass}, {partial, u"V", KindNone}, {bare, u"T", KindNone},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(i);
        KScriptLookup lookup;
        // Index and class are filled with marks to show that the search leaves them alone, whether
        // it finds an argument or not.
        lookup.Index = 5;
        lookup.Class = generic;
        // "TT" begins with the parameter's name but is not equal to it, and `bare` has the
        // parameter but no argument; both must answer false.
        EXPECT_EQ(FindTemplateArgument(c.instance, Lex(c.name), lookup), c.kind == KindClass);
        EXPECT_EQ(lookup.Kind, c.kind);
        if (c.kind == KindClass) {
            EXPECT_EQ(lookup.Found, argument);
        }
        EXPECT_EQ(lookup.Index, 5);
        EXPECT_EQ(lookup.Class, generic);
    }
}

TEST_F(GenericInstanceTest, ListModeSeesOnlyTemplateParametersWithArgumentsAndResumesWithTheFields) {
    KScriptClass *argument = KScriptClass::ConstructBuiltinReference(u"int", root, nullptr);
    KScriptClass *pair = NewGeneric(u"Pair", u"K");
    pair->TemplateParams.Add({0, Lex(u"V"), nullptr, 0});
    KScriptClass::KField field;
    field.Declaration->DeclaringClass = field.Declaration->NameOwner = pair;
    // The field has the same name as the first template parameter, so a search for `K` has two
    // answers to go through.
    field.Declaration->Name = new UString(u"K");
    pair->Fields.Add(field);
    KScriptClass *instance = Instance(pair, {argument});

    KScriptLookup lookup;
    // `V` is declared by the generic but has no argument in this instance, and no field is called
    // so; the search therefore finds nothing.
    EXPECT_FALSE(FindMember(lookup, instance, Lex(u"V")));
    ASSERT_TRUE(FindMember(lookup, instance, Lex(u"K")));
    EXPECT_EQ(lookup.Kind, KindTemplateParam);
    // Unlike FindTemplateArgument, this search answers with the entry in the instance's parameter
    // list, not with the argument class.
    EXPECT_EQ(lookup.Found, &instance->TemplateParams[0]);
    // The lookup carries the position of the search, so the same object must be passed on
    // unchanged. The second answer is the instance's copy of the field, and after it the search
    // ends.
    ASSERT_TRUE(FindNextMember(lookup, Lex(u"K")));
    EXPECT_EQ(lookup.Kind, KindField);
    EXPECT_EQ(lookup.Found, &instance->Fields[0]);
    EXPECT_FALSE(FindNextMember(lookup, Lex(u"K")));
}

// Adds events to the generic. The counted type of the written parameter is shared by the copies,
// while each copy gets a parsed parent name of its own.
class GenericEventTest : public GenericInstanceTest {
protected:
    // An event of the generic with one written parameter of a parsed type.
    KScriptEvent *AddEvent(KScriptClass *to) {
        // The event already has its handler parameter when it is constructed, so the written one
        // becomes the second entry.
        auto *event = new KScriptEvent(Lex(u"Changed"), to);
        to->Events.Add({{}, event, to, 3, 1});
        KScriptLocalVars::KLocalVar entry{Lex(u"a"), 0, Parsed(), event, new UString(u"a"), -1, -1};
        event->Parameters.Ensure().Add(entry);
        return event;
    }

    // As class completion does for a class without template origin: the parsed parent name is
    // replaced by the class it names and deleted.
    static void ResolveParent(KScriptClass *type, KScriptClass *parent) {
        // The old pointer is kept aside because the row is overwritten before the parsed name is
        // deleted; at no moment does the row point to a deleted object.
        KScriptObj *parsed = type->Rttis[0].Parent;
        type->Rttis[0].Parent = parent;
        delete parsed;
    }
};

TEST_F(GenericEventTest, NestedAndEventCopiesAreNumberedBeforeTheirInstance) {
    auto *nested = new KScriptClass(Lex(u"N"), generic, false, false);
    generic->Classes.Add({{}, nested, generic, 1, 1});
    KScriptEvent *event = AddEvent(generic);
    const int serial = KScriptClass::NextSerial;
    KScriptClass *instance = Instance(generic);

    // The nested copy takes `serial`, the event copy the next number and the instance `serial +
    // 2`, so code that walks the classes by number meets the parts before the whole.
    EXPECT_EQ(instance->Classes[0].Class->Serial, serial);
    ASSERT_EQ(instance->Events.Count(), 1);
    EXPECT_EQ(instance->Events.Capacity(), 1);
    const KScriptClass::KEventEnvelop &entry = instance->Events[0];
    EXPECT_EQ(entry.DeclaringClass, instance);
    EXPECT_EQ(entry.Access, 3);
    // Checks that the copy is a real event and not just a class with the same lists, since the
    // parameters are read from it below.
    auto *copy = dynamic_cast<KScriptEvent *>(entry.Event);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Serial, serial + 1);
    EXPECT_EQ(instance->Serial, serial + 2);
    EXPECT_EQ(copy->ObjectKind, KindEvent);
    EXPECT_EQ(copy->Range().Begin.Pointer, nullptr);
    EXPECT_EQ(copy->Range().Begin.Source, -1);
    EXPECT_EQ(Text(copy->Name), u"Changed");
    EXPECT_EQ(copy->Scope, instance);
    // A class nested in a generic gets its original as template origin; an event copy gets none,
    // although it was made from the generic's event.
    EXPECT_EQ(copy->TemplateOrigin, nullptr);
    EXPECT_EQ(copy->Flags, 0);
    EXPECT_EQ(copy->Rttis.Count(), event->Rttis.Count());
    EXPECT_EQ(copy->Rttis[0].OwningClass, copy);
    // The parent is a new parsed type with the same text, because resolving it later deletes it. A
    // shared one would be gone for the other copies.
    EXPECT_NE(copy->Rttis[0].Parent, event->Rttis[0].Parent);
    EXPECT_EQ(Text(copy->Rttis[0].Parent->GetText()), Text(event->Rttis[0].Parent->GetText()));
    ASSERT_EQ(copy->Parameters.Count(), 2);
    EXPECT_FALSE(copy->Parameters.List->OwnsNames);
    EXPECT_EQ(copy->Parameters.List->Capacity(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->Parameters.At(i).Name, event->Parameters.At(i).Name);
        // The types are shared as they are. That includes the handler parameter, whose type
        // remains the generic's event and not the copy.
        EXPECT_EQ(copy->Parameters.At(i).Type, event->Parameters.At(i).Type);
        EXPECT_EQ(copy->Parameters.At(i).Owner, event);
    }
    delete root;
    root = nullptr;
    EXPECT_EQ(deletions, 1);  // the written parameter's type, by the generic
}

TEST_F(GenericEventTest, ResolvingOneCopysParentLeavesTheOtherCopiesAndTheGenericsEventIntact) {
    KScriptClass *list = KScriptClass::ConstructBuiltinReference(u"List<Service.EventHandler>", root, nullptr);
    KScriptEvent *event = AddEvent(generic);
    const std::u16string parentName = Text(event->Rttis[0].Parent->GetText());
    KScriptClass *first = Instance(generic);
    KScriptClass *second = Instance(generic);
    // Replaces and deletes the parsed parent in the first copy only; the checks below read the
    // other two names, which would be deleted memory if they were shared.
    ResolveParent(first->Events[0].Event, list);
    EXPECT_EQ(Text(second->Events[0].Event->Rttis[0].Parent->GetText()), parentName);
    EXPECT_EQ(Text(event->Rttis[0].Parent->GetText()), parentName);
    // Destroying everything deletes the generic's name, the second copy's and the parameter type
    // once each (the sanitizer build checks the names).
    delete root;
    root = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST_F(GenericEventTest, AnEventCopyInsideAGenericReleasesItsNameOnce) {
    // An instance of a generic declared inside a class nested in another generic: its event copies
    // stand inside a generic, whose release reaches them too.
    auto *outer = NewGeneric(u"Outer");
    auto *middle = new KScriptClass(Lex(u"C"), outer, false, false);
    outer->Classes.Add({{}, middle, outer, 1, 1});
    auto *inner = new KScriptClass(Lex(u"G"), middle, false, true);
    inner->TemplateParams.Add({0, Lex(u"U"), nullptr, 0});
    // Gives the nesting Outer<T>.C.G<U>. Only `inner` is instantiated here, with `middle` as the
    // scope of the instance, so the ban on generics inside an instantiated generic does not apply.
    middle->Classes.Add({{}, inner, middle, 1, 1});
    AddEvent(inner);
    KScriptClass *instance = KScriptClass::ConstructInstance(inner, middle, messages);
    // The instance is listed by `inner`, so its event copy can be reached from `root` through
    // Outer, C and G.
    inner->Instances.Add(instance);
    delete root;
    root = nullptr;
    // The one counted type is the written parameter's, shared by the event and its copy. The
    // copy's own parent name is not counted here.
    EXPECT_EQ(deletions, 1);
}

}  // namespace
