// The override and access rules on hand-built classes: what each rule refuses, where and in which
// words, and what an accepted override records in the inherited slots.
#include <functional>
#include <vector>

#include "HandBuiltClasses.h"
#include "core/Kexceptions.h"
#include "semantics/Overrides.h"

namespace {

using R = KScriptObjRoutine;
constexpr int Private = KScriptClass::AccessPrivate;
constexpr int Protected = KScriptClass::AccessProtected;
constexpr int Public = KScriptClass::AccessPublic;

// Fixture on which classes are built by hand, in the order the rules need: declare the routines,
// call Inherit to lay out the slots, then call Check. No source text is compiled, so the positions
// in the messages come from the line number given to Method.
class Overrides : public HandBuiltClassesTest {
protected:
    // Runs the rules over the class; the stored messages, empty when the rules accept it.
    std::vector<std::string> Check(KScriptClass *type) {
        // A refusal arrives both as an exception and as stored text. The exception is only
        // swallowed here, and the tests compare the text.
        try {
            CheckOverrideRules(&engine, type);
        } catch (const KScriptParseError &) {
            // Without this test a refusal that stored nothing would return an empty list and pass
            // for an acceptance. EXPECT does not stop the function, so the messages are still
            // returned.
            EXPECT_FALSE(messages.Count() == 0) << "a failure without message";
        }
        // The list covers everything stored since the last clear, not just this call. A test that
        // calls Check again after a refusal has to clear messages first.
        return Messages();
    }

    // A top class A declaring one virtual routine, and B : A declaring one routine that meets it.
    KScriptClass *Pair(const std::function<void(KScriptClass *)> &declareInA,
                       const std::function<void(KScriptClass *)> &declareInB) {
        KScriptClass *a = Class(u"A");
        declareInA(a);
        // A's slots must exist before B inherits, because B's table repeats them ahead of its own.
        // With one routine in each class, B has the destructor in slot 0, A's routine in slot 1
        // and its own in slot 2.
        Inherit(a);
        KScriptClass *b = Class(u"B", {a});
        declareInB(b);
        Inherit(b);
        return b;
    }
};

// The access cases show that the level must be equal, not merely no narrower: Protected over
// Public is refused, and so is Protected over Private.
TEST_F(Overrides, EachRuleRefusesWithItsTextAtTheOwnRoutine) {
    // InA and InB are handed to Pair as its two declaring steps. Expected is a list because one
    // refusal can store an error followed by an info line, as the modifier case does.
    struct Case {
        const char *Name;
        std::function<void(KScriptClass *)> InA, InB;
        std::vector<std::string> Expected;
    };
    // Passed as a routine's result this makes it a function, while nullptr in the same place makes
    // it a procedure. The messages word the two differently.
    KScriptClass *integer = engine.ClassInt;
    const Case cases[] = {
        {"matching routine without override",
         [&](KScriptClass *a) { Method(a, u"f", R::DeclareVirtual, nullptr); },
         [&](KScriptClass *b) { Method(b, u"f", R::DeclareVirtual, nullptr, {}, Public, 2); },
         {"error (2, 20): Для замещения родительской, процедура 'B.f()' должна быть объявлена с модификатором "
          "'override'"}},
        {"procedure overridden by a function",
         [&](KScriptClass *a) {
             // Both routines take one integer, so they meet by name and parameters alone. The
             // differing result kind is then reported as such, and not as an override of nothing.
             Method(a, u"f", R::DeclareVirtual, nullptr, {{u"x", integer}});
         },
         [&](KScriptClass *b) {
             Method(b, u"f", R::DeclareOverride, integer, {{u"x", integer}}, Public, 2);
         },
         {"error (2, 20): Виртуальная процедура 'A.f(целочисленное)' замещается функцией 'целочисленное "
          "B.f(целочисленное)', а не процедурой"}},
        {"function overridden by a procedure",
         [&](KScriptClass *a) { Method(a, u"f", R::DeclareVirtual, integer); },
         [&](KScriptClass *b) { Method(b, u"f", R::DeclareOverride, nullptr, {}, Public, 2); },
         {"error (2, 20): Виртуальная функция 'целочисленное A.f()' замещается процедурой 'B.f()', а не функцией"}},
        {"an unrelated result class",
         [&](KScriptClass *a) { Method(a, u"Get", R::DeclareVirtual, integer); },
         [&](KScriptClass *b) { Method(b, u"Get", R::DeclareOverride, engine.ClassString, {}, Public, 2); },
         {"error (2, 20): функция 'целочисленное A.Get()' замещается функцией 'строка B.Get()' с несовместимый "
          "типом возвращаемого значения"}},
        {"a value type over object: the caller reserves less than the override writes",
         [&](KScriptClass *a) { Method(a, u"Get", R::DeclareVirtual, engine.ClassObject); },
         [&](KScriptClass *b) { Method(b, u"Get", R::DeclareOverride, engine.ClassDouble, {}, Public, 2); },
         {"error (2, 20): функция 'объект A.Get()' замещается функцией 'вещественное B.Get()' с несовместимый "
          "типом возвращаемого значения"}},
        {"a narrower access level",
         [&](KScriptClass *a) { Method(a, u"f", R::DeclareVirtual, nullptr, {}, Public); },
         [&](KScriptClass *b) { Method(b, u"f", R::DeclareOverride, nullptr, {}, Protected, 2); },
         {"error (2, 20): Нельзя переопределить изоляцию замещающей процедуры 'B.f()', необходима изоляция "
          "'public'"}},
        {"the level the inherited routine has, private when none was written",
         [&](KScriptClass *a) { Method(a, u"Draw", R::DeclareVirtual, nullptr, {}, Private); },
         [&](KScriptClass *b) { Method(b, u"Draw", R::DeclareOverride, nullptr, {}, Protected, 2); },
         {"error (2, 20): Нельзя переопределить изоляцию замещающей процедуры 'B.Draw()', необходима изоляция "
          "'private'"}},
        {"a wider access level of a function",
         [&](KScriptClass *a) { Method(a, u"Draw", R::DeclareVirtual, integer, {}, Private); },
         [&](KScriptClass *b) { Method(b, u"Draw", R::DeclareOverride, integer, {}, Protected, 2); },
         {"error (2, 20): Нельзя переопределить изоляцию замещающей функции 'целочисленное B.Draw()', необходима "
          "изоляция 'private'"}},
        {"override of nothing",
         [&](KScriptClass *a) { Method(a, u"g", R::DeclareVirtual, nullptr); },
         [&](KScriptClass *b) { Method(b, u"f", R::DeclareOverride, nullptr, {}, Public, 2); },
         {"error (2, 20): Для процедуры 'B.f()' с модификатором 'override' отсутствует соответствующая процедура с "
          "модификатором 'virtual' в родительском классе"}},
        {"override of a function that differs only in a modifier: the modifier is named",
         [&](KScriptClass *a) {
             Method(a, u"f", R::DeclareVirtual, integer, {{u"x", integer}});
         },
         [&](KScriptClass *b) {
             Method(b, u"f", R::DeclareOverride, integer, {{u"y", integer, KScriptLocalVars::ModifierRef}}, Public, 2);
         },
         {"error (2, 45): Параметр 'y' переопределенного метода 'целочисленное B.f(ref целочисленное)' содержит "
          "отличающийся модификатор 'ref'",
          "info (1, 45): Параметр 'x' метода 'целочисленное A.f(целочисленное)' содержит модификатор ''"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Messages pile up in the fixture, so without this each case would also return the
        // refusals of the cases before it.
        messages.Clear();
        EXPECT_EQ(Check(Pair(c.InA, c.InB)), c.Expected);
    }
}

// A plain virtual routine that differs from an inherited one in a modifier is a new routine.
TEST_F(Overrides, ModifiersMakeANewVirtualRoutine) {
    // The counterpart of the last refusal case: there the routine was declared as an override and
    // a differing modifier was an error; here it is declared virtual, so the same kind of
    // difference is accepted.
    KScriptClass *b = Pair(
        [&](KScriptClass *a) {
            Method(a, u"f", R::DeclareVirtual, nullptr, {{u"x", engine.ClassInt}});
        },
        [&](KScriptClass *type) {
            Method(type, u"f", R::DeclareVirtual, nullptr, {{u"x", engine.ClassInt, KScriptLocalVars::ModifierOut}});
        });
    EXPECT_TRUE(Check(b).empty());
    // Slot 0 is the destructor and slot 1 is A.f. It stays without an overrider because B.f with
    // its out parameter occupies a slot of its own.
    EXPECT_EQ(b->Rttis[0].VirtualRoutines[1].OverridingRoutine, nullptr);
}

TEST_F(Overrides, RussianMessagesNameTheRussianKeywords) {
    // This comes before any class is made. The keywords quoted in the expected text change with
    // it: 'override' becomes 'замещающие' and 'virtual' becomes 'виртуальные'.
    Register(0);
    KScriptClass *a = Class(u"A");
    Method(a, u"f", R::DeclareOverride, nullptr, {}, Public, 3);
    Inherit(a);
    EXPECT_EQ(Check(a), std::vector<std::string>{"error (3, 20): Для процедуры 'A.f()' с модификатором 'замещающие' "
                                                 "отсутствует соответствующая процедура с модификатором "
                                                 "'виртуальные' в родительском классе"});
}

// Covariant results: only a reference class whose object begins with the inherited result's part.
TEST_F(Overrides, ResultClassesOnTheFirstParentChainAreAccepted) {
    KScriptClass *pet = Class(u"Pet");
    Inherit(pet);
    KScriptClass *animal = Class(u"Animal");
    Inherit(animal);
    // The order of the parents decides the test: a Dog object begins with its Pet part, while the
    // Animal part lies further in. Dog can therefore stand in for Pet as a result, but not for
    // Animal.
    KScriptClass *dog = Class(u"Dog", {pet, animal});
    Inherit(dog);
    KScriptClass *puppy = Class(u"Puppy", {dog});
    Inherit(puppy);

    KScriptClass *base = Class(u"Base");
    Method(base, u"Pick", R::DeclareVirtual, animal);
    Method(base, u"Owner", R::DeclareVirtual, pet);
    Inherit(base);
    KScriptClass *derived = Class(u"Derived", {base});
    // Accepted over a Pet result, since the first parents lead from Puppy to Dog to Pet.
    R *owner = Method(derived, u"Owner", R::DeclareOverride, puppy);
    Inherit(derived);
    EXPECT_TRUE(Check(derived).empty());
    // Slot 0 is the destructor, slot 1 is Pick and slot 2 is Owner.
    EXPECT_EQ(derived->Rttis[0].VirtualRoutines[2].OverridingRoutine, owner);

    KScriptClass *second = Class(u"Second", {base});
    // Dog does derive from Animal, but only as its second parent, so the result is refused
    // although the classes are related.
    Method(second, u"Pick", R::DeclareOverride, dog, {}, Public, 4);
    Inherit(second);
    EXPECT_EQ(Check(second), std::vector<std::string>{"error (4, 20): функция 'Animal Base.Pick()' замещается функцией "
                                                      "'Dog Second.Pick()' с несовместимый типом возвращаемого "
                                                      "значения"});
}

TEST_F(Overrides, AnAcceptedOverrideIsRecordedInEveryInheritedSlotItMatches) {
    KScriptClass *left = Class(u"Left");
    Method(left, u"g", R::DeclareVirtual, nullptr);
    Method(left, u"h", R::DeclareVirtual, nullptr);
    Inherit(left);
    KScriptClass *right = Class(u"Right");
    Method(right, u"g", R::DeclareVirtual, nullptr);
    Inherit(right);
    KScriptClass *both = Class(u"Both", {left, right});
    // One declaration meets two inherited slots, Left.g and Right.g, and has to be recorded in
    // both.
    R *g = Method(both, u"g", R::DeclareOverride, nullptr);
    R *k = Method(both, u"k", R::DeclareVirtual, nullptr);
    Inherit(both);
    auto &table = both->Rttis[0].VirtualRoutines;
    // ASSERT ends the test on a wrong count, since the indexes used below would otherwise name
    // other slots or run past the table.
    ASSERT_EQ(table.Count(), 6);  // destructor, Left.g, Left.h, Right.g, own g, own k
    // The marker -1 tells a slot the rules wrote to from one they left alone. The own slot of g
    // gets offset 0, so slots 1 and 3 must change from -1 to 0.
    for (int i = 1; i < 4; ++i) table[i].OverridePartOffset = -1;
    table[4].PartOffset = 0;

    EXPECT_TRUE(Check(both).empty());
    EXPECT_EQ(table[1].OverridingRoutine, g);
    EXPECT_EQ(table[1].OverridePartOffset, 0);
    // Both declares no h, so this slot keeps its null overrider and its marker.
    EXPECT_EQ(table[2].OverridingRoutine, nullptr);
    EXPECT_EQ(table[2].OverridePartOffset, -1);
    EXPECT_EQ(table[3].OverridingRoutine, g);
    EXPECT_EQ(table[3].OverridePartOffset, 0);
    EXPECT_EQ(table[4].Routine, g);
    EXPECT_EQ(table[5].Routine, k);
    // A new virtual routine fills only its own slot, and nothing overrides it yet.
    EXPECT_EQ(table[5].OverridingRoutine, nullptr);
}

// An override meeting slots of several parents is checked against each: one that passes does not
// let a later slot through that differs in access or in its result class.
TEST_F(Overrides, EveryMatchedSlotIsCheckedWhereTheSlotsDiffer) {
    // The override is built to satisfy Left in both cases, so a refusal can come only from Right's
    // slot. RightAccess and RightResult are where Right departs from Left.
    struct Case {
        const char *Name;
        KScriptClass *LeftResult, *RightResult;
        int RightAccess;
        std::string Expected;
    };
    const Case cases[] = {
        {"access", nullptr, nullptr, Protected,
         "error (2, 20): Нельзя переопределить изоляцию замещающей процедуры 'Both.g()', необходима изоляция "
         "'protected'"},
        {"result class", engine.ClassInt, engine.ClassString, Public,
         "error (2, 20): функция 'строка Right.g()' замещается функцией 'целочисленное Both.g()' с несовместимый "
         "типом возвращаемого значения"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        messages.Clear();
        KScriptClass *left = Class(u"Left");
        Method(left, u"g", R::DeclareVirtual, c.LeftResult, {}, Public);
        Inherit(left);
        KScriptClass *right = Class(u"Right");
        Method(right, u"g", R::DeclareVirtual, c.RightResult, {}, c.RightAccess);
        Inherit(right);
        KScriptClass *both = Class(u"Both", {left, right});
        // It takes Left's result and Left's public access. In the first case Right.g is protected,
        // and in the second it returns a string where this returns an integer.
        Method(both, u"g", R::DeclareOverride, c.LeftResult, {}, Public, 2);
        Inherit(both);
        EXPECT_EQ(Check(both), std::vector<std::string>{c.Expected});
    }
}

// Along a chain each inherited slot holds the routine that overrides it. Slots of two signatures
// overridden in turn take only the override of their own signature, also where neighbouring slots
// share an overriding routine.
TEST_F(Overrides, AlongAChainAnOverrideIsRecordedOnlyInTheSlotsOfItsSignature) {
    KScriptClass *p = Class(u"P");
    KScriptClass *q = Class(u"Q");
    KScriptClass *a = Class(u"A");
    Method(a, u"f", R::DeclareVirtual, nullptr, {{u"x", p}});
    Method(a, u"f", R::DeclareVirtual, nullptr, {{u"x", q}});
    Inherit(a);
    KScriptClass *b = Class(u"B", {a});
    R *bp = Method(b, u"f", R::DeclareOverride, nullptr, {{u"x", p}});
    R *bq = Method(b, u"f", R::DeclareOverride, nullptr, {{u"x", q}});
    Inherit(b);
    // Each class is checked before the next one inherits from it. C declares no f(P), so the bp
    // expected in its slot 1 has to come from what was recorded for B.
    EXPECT_TRUE(Check(b).empty());
    KScriptClass *c = Class(u"C", {b});
    R *cq = Method(c, u"f", R::DeclareOverride, nullptr, {{u"x", q}});
    Inherit(c);
    EXPECT_TRUE(Check(c).empty());
    KScriptClass *d = Class(u"D", {c});
    R *dp = Method(d, u"f", R::DeclareOverride, nullptr, {{u"x", p}});
    Inherit(d);
    EXPECT_TRUE(Check(d).empty());

    // Lists the overrider of each slot in table order, with null where there is none, so that one
    // comparison covers the whole table.
    const auto overriders = [](KScriptClass *type) {
        std::vector<R *> found;
        for (const auto &slot : type->Rttis[0].VirtualRoutines) found.push_back(slot.OverridingRoutine);
        return found;
    };
    // destructor, A.f(P), A.f(Q), then each class's own slots
    EXPECT_EQ(overriders(b), (std::vector<R *>{nullptr, bp, bq, nullptr, nullptr}));
    // The slots are the destructor, A.f(P), A.f(Q), B.f(P), B.f(Q) and C.f(Q). C overrides only
    // f(Q), so cq replaces bq in slot 2 and enters slot 4, while slot 1 keeps bp and slot 3 stays
    // null.
    EXPECT_EQ(overriders(c), (std::vector<R *>{nullptr, bp, cq, nullptr, cq, nullptr}));
    // D adds a seventh slot for its f(P). dp takes slots 1 and 3, the f(P) slots of A and B; cq
    // stays in slots 2 and 4, although each of them lies next to a slot that changed.
    EXPECT_EQ(overriders(d), (std::vector<R *>{nullptr, dp, cq, dp, cq, nullptr, nullptr}));
}

// A class with many own slots meets the inherited slots by their signatures: the same slots take
// its overrides as with a few, and an override that meets none is refused as with a few.
TEST_F(Overrides, ManyOwnSlotsMeetTheInheritedSlotsOfTheirSignatures) {
    // Fillers whose names match nothing in A. With the two overrides they give B twelve own slots,
    // after the destructor and three inherited ones.
    static const char16_t *const names[] = {u"k0", u"k1", u"k2", u"k3", u"k4", u"k5", u"k6", u"k7", u"k8", u"k9"};
    KScriptClass *p = Class(u"P");
    KScriptClass *q = Class(u"Q");
    KScriptClass *a = Class(u"A");
    Method(a, u"f", R::DeclareVirtual, nullptr, {{u"x", p}});
    Method(a, u"f", R::DeclareVirtual, nullptr, {{u"x", q}});
    Method(a, u"g", R::DeclareVirtual, nullptr);
    Inherit(a);
    KScriptClass *b = Class(u"B", {a});
    // B overrides f(Q) but not f(P), so slot 1 must stay null even though the name f matches
    // there.
    R *fq = Method(b, u"f", R::DeclareOverride, nullptr, {{u"x", q}});
    R *g = Method(b, u"g", R::DeclareOverride, nullptr);
    for (const char16_t *name : names) Method(b, name, R::DeclareVirtual, nullptr);
    Inherit(b);
    EXPECT_TRUE(Check(b).empty());
    std::vector<R *> overriders;
    for (const auto &slot : b->Rttis[0].VirtualRoutines) overriders.push_back(slot.OverridingRoutine);
    overriders.resize(4);  // the destructor and the inherited slots
    EXPECT_EQ(overriders, (std::vector<R *>{nullptr, nullptr, fq, g}));

    KScriptClass *c = Class(u"C", {a});
    for (const char16_t *name : names) Method(c, name, R::DeclareVirtual, nullptr);
    // The parameter is of class A, which is neither P nor Q, so the name f matches two inherited
    // slots but the signature matches none.
    Method(c, u"f", R::DeclareOverride, nullptr, {{u"x", a}}, Public, 3);
    Inherit(c);
    // Only the override is reported. The ten fillers meet nothing either, but they are declared
    // virtual and so need no inherited slot.
    EXPECT_EQ(Check(c), std::vector<std::string>{"error (3, 20): Для процедуры 'C.f(A)' с модификатором 'override' "
                                                 "отсутствует соответствующая процедура с модификатором 'virtual' в "
                                                 "родительском классе"});
}

}  // namespace
