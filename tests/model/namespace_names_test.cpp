// Namespaces, locale names and the full names of entities.
#include <iterator>
#include <vector>

#include "ModelTestSupport.h"
#include "base/ScriptEngine.h"
#include "semantics/CompletionState.h"

namespace {

// Builds small entity trees by hand and checks lookup by name, ownership of members and the full
// names composed along the scope chain. An entity gets its parent as a constructor argument, which
// GetText follows upwards, while lookup and deletion go through the parent's member list, filled
// separately with AddChild. The lookup tests compare FindName with fixed answers or with a plain
// scan after each change of the list. The full-name tests share a root namespace and two builtin
// classes, created afresh for each test.
class NamespaceTest : public ModelTest {};

TEST_F(NamespaceTest, RootHoldsInternalFirstAndAnEmptyNamespaceFindsNothing) {
    KScriptEngine engine;
    KCompletionState completion;
    engine.Completion = &completion;
    CreateRootNamespaces(engine);
    KScriptNamespace &root = *engine.RootNamespace;
    EXPECT_EQ(root.Scope, nullptr);
    EXPECT_EQ(Text(root.GetText()), u"");
    ASSERT_EQ(root.Members.Count(), 1);
    EXPECT_EQ(root.Members[0], engine.InternalNamespace);
    EXPECT_EQ(Text(engine.InternalNamespace->GetText()), u"Internal");
    EXPECT_EQ(engine.InternalNamespace->Range().Begin.Source, -1);

    KScriptLookup lookup;
    // Seeded with a wrong position, so that the 0 expected below proves FindName writes the index
    // itself.
    lookup.Index = 7;
    EXPECT_TRUE(root.FindName(Lex(u"Internal"), lookup));
    EXPECT_EQ(lookup.Kind, KindNamespace);
    EXPECT_EQ(lookup.Index, 0);
    EXPECT_EQ(lookup.Found, engine.InternalNamespace);

    KScriptLookup miss;
    // Preset to a real kind, so that KindNone afterwards shows a failed lookup overwrites what the
    // caller left there.
    miss.Kind = KindClass;
    EXPECT_FALSE(engine.InternalNamespace->FindName(Lex(u"Internal"), miss));
    EXPECT_EQ(miss.Kind, KindNone);
}

TEST_F(NamespaceTest, LocaleNamesMatchExactly) {
    KScriptNamespace root(EmptyLexeme, nullptr, UString(u"Root"));
    KScriptClass *object = KScriptClass::ConstructBuiltinReference(u"объект", &root, nullptr);
    // The second name is added before this test's first lookup, so no call to MembersChanged is
    // needed for it to be found.
    object->LocaleNames.Add(UString(u"object"));
    KScriptClass *objects = KScriptClass::ConstructBuiltinReference(u"objects", &root, nullptr);
    struct Case {
        const char16_t *name;
        KScriptClass *found;
    } cases[] = {{u"объект", object},   {u"object", object},    {u"Object", nullptr}, {u"obj", nullptr},
                 {u"objects", objects}, {u"objectss", nullptr}, {u"ОБЪЕКТ", nullptr}};
    for (const Case &c : cases) {
        KScriptLookup lookup;
        SCOPED_TRACE(AString(c.name).c_str());
        EXPECT_EQ(root.FindName(Lex(c.name), lookup), c.found != nullptr);
        // Both classes report kind 1. A near miss such as "obj", a prefix of "object", or
        // "Object", which differs in case only, must leave -1.
        EXPECT_EQ(lookup.Kind, c.found ? 1 : -1);
        if (c.found) {
            EXPECT_EQ(lookup.Found, c.found);
        }
    }
}

// Records the order in which its objects are destroyed.
class RecordingNamespace : public KScriptNamespace {
public:
    RecordingNamespace(KScriptNamed *scope, const char16_t *name, std::vector<std::u16string> &order)
        : KScriptNamespace(EmptyLexeme, scope, UString(name)), order(order) {}
    // A derived destructor's body runs before the base destructor, so Name is still alive here.
    // The vector is held by reference and must outlive the namespace.
    ~RecordingNamespace() override { order.push_back(Text(Name)); }

private:
    std::vector<std::u16string> &order;
};

TEST_F(NamespaceTest, DeletingANamespaceDeletesItsLastMemberFirstAndSkipsEmptySlots) {
    std::vector<std::u16string> order;
    auto *root = new KScriptNamespace(EmptyLexeme, nullptr, UString(u"Root"));
    root->AddChild(new RecordingNamespace(root, u"Internal", order));
    root->Members.Add(nullptr);  // a declaration that failed before its entity was made
    root->AddChild(new RecordingNamespace(root, u"A", order));
    root->AddChild(new RecordingNamespace(root, u"B", order));
    KScriptLookup lookup;
    EXPECT_TRUE(root->FindName(Lex(u"B"), lookup));
    delete root;
    // The members are Internal, an empty slot, A and B. Deleting from the end records B, then A,
    // passes over the empty slot and records Internal. The root is a plain KScriptNamespace and so
    // records nothing.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"B", u"A", u"Internal"}));
}

// The namespace's name index gives the answer of a scan over the members, whatever happens to the
// member list between lookups: duplicate names, empty slots filled later, members dropped from the
// end or taken out of the middle (the count kept by one added), which the index sees by itself, and,
// told to the namespace, further locale names given after an entity was added.
TEST_F(NamespaceTest, NameIndexAnswersAsTheScanThroughEveryChangeOfTheMembers) {
    const char16_t *const names[] = {u"A", u"B", u"Ab", u"Б", u"a", u"AB", u"Бб", u""};
    // The reference answer: it reads the names as they are now and returns the first match in list
    // order, so among duplicates the earliest member wins.
    auto scan = [](const KScriptNamespace &ns, const KScriptLexeme &name) -> KScriptNamed * {
        for (KScriptNamed *member : ns.Members)
            if (member != nullptr && MatchLocaleNames(name, member->LocaleNames)) return member;
        return nullptr;
    };
    KScriptNamespace root(EmptyLexeme, nullptr, UString(u"Root"));
    // A fixed seed makes every run take the same steps, so a failing step number can be
    // reproduced.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % below;
    };
    // Sets the scope only; the caller still has to put the result into Members, which takes over
    // ownership.
    auto make = [&](const char16_t *name) { return new KScriptNamespace(EmptyLexeme, &root, UString(name)); };
    for (int step = 0; step < 400; ++step) {
        const uint32_t action = next(10);
        const int count = root.Members.Count();
        // An empty list is always given a member, whatever the action drawn. The branches below
        // rely on this: Last needs an entry, and next(0) would divide by zero.
        if (action < 5 || count == 0) {
            root.AddChild(make(names[next(std::size(names))]));
        } else if (action == 5) {
            root.Members.Add(nullptr);
        } else if (action == 6) {  // the last empty slot gets its entity
            for (int k = count - 1; k >= 0; --k)
                if (root.Members[k] == nullptr) {
                    // Written through the reference the list gives out and without MembersChanged:
                    // an entry that had no name was not filed, so there is no old answer to
                    // discard.
                    root.Members[k] = make(names[next(std::size(names))]);
                    break;
                }
        } else if (action == 7) {
            KScriptNamed *member = root.Members[int(next(uint32_t(count)))];
            if (member != nullptr) member->LocaleNames.Add(UString(names[next(std::size(names))]));
            // A name added inside an entity is no change of the list itself. Without this call the
            // index could miss a member that now matches earlier than the one it has filed.
            root.MembersChanged();
        } else if (action == 8) {
            // Decrease and Delete take out only the pointer, so the entity has to be deleted
            // first, while the list still gives access to it. Deleting an empty slot's null
            // pointer does nothing.
            delete root.Members.Last();
            root.Members.Decrease();
        } else {
            const int taken = int(next(uint32_t(count)));
            delete root.Members[taken];
            root.Members.Delete(taken);
            // One out and one in: with 12 members the count is 12 again, though those behind the
            // removed one have moved down a place. The count alone would not reveal the change.
            root.AddChild(make(names[next(std::size(names))]));
        }
        for (const char16_t *name : names) {
            KScriptLookup lookup;
            const KScriptLexeme lexeme = Lex(name);
            KScriptNamed *expected = scan(root, lexeme);
            ASSERT_EQ(root.FindName(lexeme, lookup), expected != nullptr) << "step " << step;
            // Compares the entity and not just whether one was found, since several members often
            // bear the same name.
            ASSERT_EQ(lookup.Found, expected) << "step " << step;
            ASSERT_EQ(lookup.Kind, expected != nullptr ? expected->ObjectKind : -1);
        }
    }
}

TEST_F(NamespaceTest, AddChildRefusesWhatIsNotNamed) {
    KScriptNamespace root(EmptyLexeme, nullptr, UString(u"Root"));
    KScriptObjBreak statement(EmptyLexeme);
    EXPECT_THROW(root.AddChild(&statement), EKUnexpectedExecutionPoint);
    // The statement lives on the stack, so a refused object must not stay in Members, where the
    // namespace would delete it.
    EXPECT_EQ(root.Members.Count(), 0);
}

class FullNameTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        root = std::make_unique<KScriptNamespace>(EmptyLexeme, nullptr, UString(u"Root"));
        intClass = KScriptClass::ConstructBuiltin(u"целочисленное", root.get(), nullptr, 4, true, false);
        boolClass = KScriptClass::ConstructBuiltin(u"логическое", root.get(), nullptr, 4, true, false);
    }

    // A generic declaration in Root with the given parameter names.
    KScriptClass *Generic(const char16_t *name, std::initializer_list<const char16_t *> params) {
        // The last argument marks the class as generic; the ordinary classes in these tests pass
        // false.
        auto *generic = new KScriptClass(Lex(name), root.get(), false, true);
        root->AddChild(generic);
        // A declaration's parameter has a name and no class. An instance's is the reverse, an
        // empty lexeme with a class, and GetText prints whichever applies.
        for (const char16_t *param : params) generic->TemplateParams.Add({0, Lex(param), nullptr, 0});
        return generic;
    }

    static KScriptClass *Nested(KScriptClass *outer, const char16_t *name) {
        auto *nested = new KScriptClass(Lex(name), outer, false, false);
        // A nested class is entered in its outer class's Classes and has that class as scope,
        // which is where its name gets the outer prefix.
        outer->Classes.Add({{}, nested, outer, 1, 1});
        return nested;
    }

    std::unique_ptr<KScriptNamespace> root;
    KScriptClass *intClass = nullptr;
    KScriptClass *boolClass = nullptr;
};

TEST_F(FullNameTest, NamespacesClassesAndRoutines) {
    auto *a = new KScriptNamespace(Lex(u"A"), root.get(), UString(u"A"));
    root->AddChild(a);
    auto *b = new KScriptClass(Lex(u"B"), a, false, false);
    a->AddChild(b);
    std::unique_ptr<KScriptObjRoutine> m(Routine(b, u"M"));
    EXPECT_EQ(Text(b->GetText()), u"A.B");
    // The routine's name is built from its scope b, and the root's own name is left out: A.B.M,
    // not Root.A.B.M.
    EXPECT_EQ(Text(m->GetText()), u"A.B.M");
    EXPECT_EQ(Text(intClass->GetText()), u"целочисленное");
}

TEST_F(FullNameTest, GenericsTheirInstancesAndNestedClasses) {
    KScriptClass *list = Generic(u"List", {u"T", u"U"});
    EXPECT_EQ(list->Serial, -1);
    EXPECT_EQ(Text(list->GetText()), u"List<T, U>");

    auto *instance = new KScriptClass(Lex(u"List"), root.get(), false, false);
    list->Instances.Add(instance);
    instance->TemplateOrigin = list;
    instance->TemplateParams.Add({0, EmptyLexeme, intClass, 0});
    instance->TemplateParams.Add({0, EmptyLexeme, boolClass, 0});
    EXPECT_EQ(Text(instance->GetText()), u"List<целочисленное, логическое>");

    KScriptClass *inner = Nested(list, u"Inner");
    EXPECT_EQ(Text(inner->GetText()), u"List<T, U>.Inner");
    KScriptClass *innerCopy = Nested(instance, u"Inner");
    innerCopy->TemplateOrigin = inner;
    // The prefix carries the instance's arguments, not T and U. The copy has a TemplateOrigin but
    // no parameters of its own, hence the empty brackets.
    EXPECT_EQ(Text(innerCopy->GetText()), u"List<целочисленное, логическое>.Inner<>");

    // A second generic named List, told apart by its single parameter; the enum's prefix must come
    // from this one.
    KScriptClass *listT = Generic(u"List", {u"T"});
    std::unique_ptr<KScriptClass> e(KScriptClass::ConstructWithKind(KindEnum, Lex(u"E"), listT, intClass, 4, true));
    EXPECT_EQ(Text(e->GetText()), u"List<T>.E");
}

TEST_F(FullNameTest, PointerClassesReadAsTheirPointeeWithOneStarPerLevel) {
    auto *shop = new KScriptNamespace(Lex(u"Shop"), root.get(), UString(u"Shop"));
    root->AddChild(shop);
    auto *cart = new KScriptClass(Lex(u"Cart"), shop, false, false);
    shop->AddChild(cart);
    auto *internal = new KScriptNamespace(EmptyLexeme, root.get(), UString(u"Internal"));
    root->AddChild(internal);
    KScriptClass *pointer = KScriptClass::ConstructBuiltin(u"Shop.Cart*", internal, nullptr, 4, true, true);
    pointer->Pointee = cart;
    KScriptClass *pointer2 = KScriptClass::ConstructBuiltin(u"Shop.Cart**", internal, nullptr, 4, true, true);
    // Each level points to the one below, pointer2 to pointer to cart, which gives two stars. The
    // Internal scope that holds the pointer classes does not appear in their names.
    pointer2->Pointee = pointer;
    EXPECT_EQ(Text(pointer->GetText()), u"Shop.Cart*");
    EXPECT_EQ(Text(pointer2->GetText()), u"Shop.Cart**");
    EXPECT_EQ(pointer2->Flags, 0x0E);
}

}  // namespace
