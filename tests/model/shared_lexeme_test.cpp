// The declaration range a field's copies share, and the declaration records of inherited field and
// property copies: the handle itself, what a copy changes for its class, and a chain of classes that
// are released in any order.
#include <algorithm>
#include <memory>
#include <vector>

#include "HierarchyFixture.h"
#include "model/SharedLexeme.h"

namespace {

bool SameRange(const KScriptLexeme &a, const KScriptLexeme &b) {
    return a.Begin.Pointer == b.Begin.Pointer && a.Begin.Source == b.Begin.Source && a.Begin.Line == b.Begin.Line &&
           a.Begin.Column == b.Begin.Column && a.End.Pointer == b.End.Pointer && a.End.Source == b.End.Source &&
           a.End.Line == b.End.Line && a.End.Column == b.End.Column;
}

TEST(SharedLexemeTest, CopiesShareOneRangeThatOutlivesEveryOtherHolder) {
    const char16_t text[] = u"field";
    const KScriptLexeme range{{text, 2, 7, 9}, {text + 5, 2, 7, 14}};

    const KSharedLexeme none;
    EXPECT_EQ(&none.Get(), &EmptyLexeme);
    const KSharedLexeme empty(EmptyLexeme);
    EXPECT_EQ(&empty.Get(), &EmptyLexeme);

    auto first = std::make_unique<KSharedLexeme>(range);
    EXPECT_TRUE(SameRange(*first, range));
    KSharedLexeme second(*first);
    KSharedLexeme third;
    third = second;
    EXPECT_EQ(&second.Get(), &first->Get());
    EXPECT_EQ(&third.Get(), &first->Get());

    first.reset();  // the holder that made the range goes first
    EXPECT_TRUE(SameRange(second, range));
    EXPECT_EQ(second->Begin.Line, 7);

    third = EmptyLexeme;  // a new range for one copy leaves the others as they were
    EXPECT_EQ(&third.Get(), &EmptyLexeme);
    EXPECT_TRUE(SameRange(second, range));

    KSharedLexeme moved(std::move(second));
    EXPECT_EQ(&second.Get(), &EmptyLexeme);
    EXPECT_TRUE(SameRange(moved, range));
    third = std::move(moved);
    EXPECT_TRUE(SameRange(third, range));
    third = third;  // self-assignment keeps the range
    EXPECT_TRUE(SameRange(third, range));
}

class SharedFieldRangeTest : public HierarchyTest {
protected:
    // A chain of three classes, each with one field, indexed as the class walker does; the classes
    // belong to the test, not to the namespace, so that they can be released in any order.
    void MakeChain() {
        const char16_t *names[] = {u"Base", u"Mid", u"Leaf"};
        const char16_t *fields[] = {u"b", u"m", u"l"};
        for (int i = 0; i < 3; ++i) {
            KScriptClass *type = Class(names[i], {}, &root);
            if (i > 0) SetParents(type, {chain[size_t(i - 1)].get()});
            Field(type, fields[i], KScriptClass::AccessPrivate);
            if (i == 0) Property(type, u"p");
            Index(type);
            chain.emplace_back(type);
        }
    }

    void Property(KScriptClass *type, const char16_t *name) {
        KScriptClass::KProperty property;
        property.Declaration->Position = Lex(name);
        property.Declaration->DeclaringClass = property.Declaration->NameOwner = type;
        property.Declaration->Name = new UString(name);
        property.Access = KScriptClass::AccessPrivate;
        property.Flags = KScriptClass::PropertyAccessible;
        type->Properties.Add(property);
    }

    std::vector<std::unique_ptr<KScriptClass>> chain;
};

TEST_F(SharedFieldRangeTest, InheritedCopiesShowTheDeclaringRecordsRange) {
    MakeChain();
    const KScriptClass &leaf = *chain[2];
    ASSERT_EQ(leaf.Fields.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const KScriptClass::KField &copy = leaf.Fields[i];
        const KScriptClass::KField &declared = chain[size_t(i)]->Fields[i];
        EXPECT_EQ(copy.DeclaringClass(), chain[size_t(i)].get());
        EXPECT_EQ(&copy.Declaration->Position.Get(), &declared.Declaration->Position.Get());
        EXPECT_EQ(copy.Declaration->Position->Begin.Pointer, declared.Declaration->Position->Begin.Pointer);
    }
    // A private field's copy loses its accessible flag; the declaring record keeps it.
    EXPECT_EQ(leaf.Fields[0].Flags & KScriptClass::FieldAccessible, 0);
    EXPECT_NE(chain[0]->Fields[0].Flags & KScriptClass::FieldAccessible, 0);
}

// Every class holds a copy of each inherited field and property: a copy stays three words.
static_assert(sizeof(KScriptClass::KField) <= 3 * sizeof(void *));
static_assert(sizeof(KScriptClass::KProperty) <= 3 * sizeof(void *));

TEST_F(SharedFieldRangeTest, ChangingACopyLeavesTheParentAsItWas) {
    MakeChain();
    KScriptClass::KField &copy = chain[1]->Fields[0];
    const KScriptClass::KField &declared = chain[0]->Fields[0];
    const KScriptLexeme *before = &declared.Declaration->Position.Get();
    const UString *name = declared.Declaration->Name;
    copy.Offset = 40;
    copy.Access = KScriptClass::AccessProtected;
    copy.Flags = KScriptClass::FieldHide;
    EXPECT_EQ(declared.Offset, 0);
    EXPECT_EQ(declared.Access, KScriptClass::AccessPrivate);
    EXPECT_EQ(declared.Flags, KScriptClass::FieldAccessible);
    // What the declaration decides stays one record for every copy.
    EXPECT_TRUE(copy.Declaration.SameAs(declared.Declaration));
    EXPECT_EQ(&declared.Declaration->Position.Get(), before);
    EXPECT_EQ(declared.Declaration->Name, name);
    EXPECT_EQ(&chain[2]->Fields[0].Declaration->Position.Get(), before);

    KScriptClass::KProperty &propertyCopy = chain[1]->Properties[0];
    const KScriptClass::KProperty &property = chain[0]->Properties[0];
    propertyCopy.PartOffset = 12;
    propertyCopy.Flags = KScriptClass::PropertyHide;
    EXPECT_EQ(property.PartOffset, 0);
    EXPECT_EQ(property.Flags, KScriptClass::PropertyAccessible);
    EXPECT_TRUE(propertyCopy.Declaration.SameAs(property.Declaration));
    EXPECT_TRUE(chain[2]->Properties[0].Declaration.SameAs(property.Declaration));
}

TEST_F(SharedFieldRangeTest, AChainIsReleasedInAnyOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
    for (const std::vector<int> &order : orders) {
        MakeChain();
        std::vector<const char16_t *> expected;
        for (int i = 0; i < 3; ++i) expected.push_back(chain[2]->Fields[i].Declaration->Position->Begin.Pointer);
        const char16_t *property = chain[2]->Properties[0].Declaration->Position->Begin.Pointer;
        for (size_t step = 0; step < order.size(); ++step) {
            chain[size_t(order[step])].reset();
            // Every class still there reads every range it holds, its ancestors' included.
            for (const std::unique_ptr<KScriptClass> &type : chain) {
                if (type == nullptr) continue;
                for (int i = 0; i < type->Fields.Count(); ++i)
                    EXPECT_EQ(type->Fields[i].Declaration->Position->Begin.Pointer, expected[size_t(i)]);
                EXPECT_EQ(type->Properties[0].Declaration->Position->Begin.Pointer, property);
            }
        }
        chain.clear();
    }
}

}  // namespace
