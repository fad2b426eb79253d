// The class walker: which classes a walk visits, in which order, and what it leaves to later walks.
#include <vector>

#include "CompletionTestSupport.h"
#include "semantics/ClassWalker.h"

namespace {

// Builds small class models with the helpers of the fixture, walks them with ForEachClass and
// compares the visits with an expected sequence. The callbacks capture nothing, so they report
// through these file-level vectors, which outlive a single test and must be cleared before each
// walk.
std::vector<std::u16string> visited;
std::vector<KScriptClass *> visitedClasses;

void Record(KScriptEngine *, KScriptClass *type) { visited.push_back(Text(type->GetText())); }
void RecordClass(KScriptEngine *, KScriptClass *type) { visitedClasses.push_back(type); }

class ClassWalkerTest : public CompletionTest {
protected:
    // The texts of the classes a walk from `scope` visits, in order.
    std::vector<std::u16string> Walk(KScriptContext *scope, bool skipInstances = false) {
        visited.clear();
        ForEachClass(&engine, scope, skipInstances, Record);
        return visited;
    }
};

TEST_F(ClassWalkerTest, OuterFirstThenNestedFromTheLastThenEnumsThenEvents) {
    KScriptNamespace *shop = Namespace(u"Shop");
    KScriptClass *cart = Class(u"Cart", shop);
    Class(u"N1", cart);
    KScriptClass *n2 = Class(u"N2", cart);
    Class(u"Deep", n2);
    Enum(u"E", cart);
    Event(u"V", cart);
    Namespace(u"Empty", shop);
    // N2 was added after N1 and so comes before it, together with its own nested Deep; the empty
    // namespace adds no entry.
    EXPECT_EQ(Walk(shop), (std::vector<std::u16string>{u"Shop.Cart", u"Shop.Cart.N2", u"Shop.Cart.N2.Deep",
                                                       u"Shop.Cart.N1", u"Shop.Cart.E", u"Shop.Cart.V"}));
}

TEST_F(ClassWalkerTest, InheritedEntriesInFrontOfTheOwnOnesAreNotVisited) {
    KScriptClass *outer = Class(u"Outer");
    KScriptClass *other = Class(u"Other");
    Class(u"Mine", outer);
    // A copy of another class's nested class, standing in front of the own entries.
    KScriptClass::KClassEnvelop inherited;
    inherited.Class = Class(u"Foreign", other);
    inherited.DeclaringClass = other;
    // Index 0 puts Foreign ahead of Mine, and its DeclaringClass is `other`, not the walked class.
    outer->Classes.Insert(0, inherited);
    EXPECT_EQ(Walk(outer), (std::vector<std::u16string>{u"Outer", u"Outer.Mine"}));
}

TEST_F(ClassWalkerTest, AGenericIsNeverVisitedItsInstancesAreInCreationOrder) {
    KScriptNamespace *space = Namespace(u"Lists");
    auto *generic = new KScriptClass(Range(u"Box"), space, false, true);
    space->AddChild(generic);
    generic->TemplateParams.Add(KScriptClass::KTemplateParam{0, Range(u"T"), nullptr, 0});
    for (int i = 0; i < 2; ++i)
        generic->Instances.Add(KScriptClass::ConstructInstance(generic, space, code.Diagnostics()));
    visitedClasses.clear();
    ForEachClass(&engine, space, false, RecordClass);
    // Compares pointers, so the generic itself would show up as an extra element.
    EXPECT_EQ(visitedClasses, (std::vector<KScriptClass *>{generic->Instances[0], generic->Instances[1]}));
    visitedClasses.clear();
    ForEachClass(&engine, space, true, RecordClass);
    EXPECT_TRUE(visitedClasses.empty());
}

TEST_F(ClassWalkerTest, EntriesAddedDuringTheWalkAreLeftToTheNextWalk) {
    KScriptNamespace *space = Namespace(u"Grow");
    Class(u"First", space);
    // Statics can be used in the lambda below without being captured.
    static KScriptNamespace *growing;
    static decltype(this) test;
    growing = space;
    test = this;
    visited.clear();
    ForEachClass(&engine, space, false, [](KScriptEngine *, KScriptClass *type) {
        visited.push_back(Text(type->Name));
        // Adds to the very namespace being walked. If the walk reached the new struct, `visited`
        // would hold Added as well, and that visit would add yet another one.
        test->Struct(u"Added", growing);
    });
    EXPECT_EQ(visited, std::vector<std::u16string>{u"First"});
}

}  // namespace
