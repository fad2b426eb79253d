// Questions about a class: references inside its values, casts, ancestry and base-part offsets.
#include "HierarchyFixture.h"
#include "model/ClassQueries.h"

namespace {

using C = KScriptClass;

// Small class graphs are built with the HierarchyTest helpers and queried, and some are then
// altered in place and queried again, so that an answer is seen to follow the present fields, rows
// and flags. A parent list such as {zeta, alpha} fills Rttis in that order, and the tests reach
// into those rows by index to set offsets, clear Direct or swap a parent.
class ClassQueriesTest : public HierarchyTest {};

TEST_F(ClassQueriesTest, ReferenceManagementFollowsFieldsHeldByValue) {
    KScriptClass *inner = Class(u"Inner");
    Field(inner, u"d", C::AccessPublic, integer, C::FieldByValue);
    KScriptClass *outer = Class(u"Outer");
    Field(outer, u"i", C::AccessPublic, integer, C::FieldByValue);
    Field(outer, u"in", C::AccessPublic, inner, C::FieldByValue);
    EXPECT_FALSE(RequiresReferenceManagement(*outer));
    Field(inner, u"s", C::AccessPublic, string);
    // Outer itself was not touched. The string went into Inner after Outer was built, so the
    // answer must be worked out through the by-value field at the time of the call.
    EXPECT_TRUE(RequiresReferenceManagement(*outer));

    KScriptClass *holder = Class(u"Holder");
    Field(holder, u"shared", C::AccessPublic, string, 0, true);
    EXPECT_FALSE(RequiresReferenceManagement(*holder));
}

TEST_F(ClassQueriesTest, ACastQualifiesByItsResultAndItsOperand) {
    KScriptClass *alpha = Class(u"Alpha");
    KScriptClass *beta = Class(u"Beta");
    KScriptClass *gamma = Class(u"Gamma");
    KScriptClass *delta = Class(u"Delta");
    // A nameless static routine without a result is no cast.
    Method(alpha, u"", {alpha}, KScriptObjRoutine::DeclareStatic);
    // This cast is declared in its source class and the next one in its target class. Both must be
    // found, so the search has to look into the two classes it is given.
    KScriptObjRoutine *fromAlpha = Method(alpha, u"", {alpha}, KScriptObjRoutine::DeclareCast, C::AccessPublic, beta);
    KScriptObjRoutine *fromGamma = Method(beta, u"", {gamma}, KScriptObjRoutine::DeclareCast, C::AccessPublic, beta);
    EXPECT_EQ(FindCastOperator(alpha, beta), fromAlpha);
    EXPECT_EQ(FindCastOperator(gamma, beta), fromGamma);
    EXPECT_EQ(FindCastOperator(delta, beta), nullptr);  // Beta's cast from Gamma does not take a Delta
    // Beta does own a cast that yields Beta, but its operand is a Gamma, so it does not serve
    // here.
    EXPECT_EQ(FindCastOperator(beta, beta), nullptr);
    EXPECT_EQ(FindCastOperator(beta, alpha), nullptr);
}

TEST_F(ClassQueriesTest, InheritsFromFollowsResolvedParents) {
    KScriptClass *alpha = Class(u"Alpha");
    KScriptClass *beta = Class(u"Beta", {alpha});
    KScriptClass *zeta = Class(u"Zeta");
    KScriptClass *epsilon = Class(u"Epsilon", {zeta});
    KScriptClass *delta = Class(u"Delta", {beta, epsilon});
    KScriptClass *unrelated = Class(u"Unrelated");
    for (KScriptClass *ancestor : {delta, beta, epsilon, alpha, zeta}) EXPECT_TRUE(delta->InheritsFrom(ancestor));
    EXPECT_FALSE(delta->InheritsFrom(unrelated));
    EXPECT_FALSE(alpha->InheritsFrom(beta));

    // A row still holding the parsed name is passed over.
    int deletions = 0;
    KScriptClass *pending = Class(u"Pending");
    auto parsed = std::make_unique<CountedType>(deletions, u"Alpha");
    pending->Rttis[0].Parent = parsed.get();
    EXPECT_TRUE(pending->InheritsFrom(pending));
    EXPECT_FALSE(pending->InheritsFrom(alpha));
    // The row is emptied before `parsed` frees its object, or the class would outlive the parent
    // it points to.
    pending->Rttis[0].Parent = nullptr;

    // Once complete, only direct rows are followed: a row copied from a parent is that parent's.
    KScriptClass *flat = Class(u"Flat", {zeta, alpha});
    flat->Rttis[1].Direct = 0;
    EXPECT_TRUE(flat->InheritsFrom(alpha));
    flat->Flags |= C::FlagPass1Done;
    EXPECT_FALSE(flat->InheritsFrom(alpha));
    EXPECT_TRUE(flat->InheritsFrom(zeta));
}

TEST_F(ClassQueriesTest, BaseClassOffsetsNameEveryPartHoldingTheBase) {
    KScriptClass *alpha = Class(u"Alpha");
    KScriptClass *beta = Class(u"Beta", {alpha});
    KScriptClass *epsilon = Class(u"Epsilon", {alpha});
    KScriptClass *other = Class(u"Other");
    KScriptClass *delta = Class(u"Delta", {beta, epsilon});
    KScriptClass *single = Class(u"Single", {beta, other});
    for (KScriptClass *type : {delta, single}) {
        // The stored value is the offset plus 4, so 4 and 12 stand for parts at 0 and 8. Delta
        // reaches Alpha through both parts, which gives 0 and 8.
        type->Rttis[0].PartOffsetPlus4 = 4;
        type->Rttis[1].PartOffsetPlus4 = 12;
    }
    struct Case {
        KScriptClass *type, *base;
        int first, second;
    } cases[] = {{delta, alpha, 0, 8}, {delta, epsilon, 8, -1}, {single, alpha, 0, -1}, {delta, other, -1, -1}};
    for (const Case &c : cases) {
        // Starting from 99 proves that both outputs are written even when nothing is found: each
        // must then read -1.
        int first = 99, second = 99;
        FindBaseClassOffsets(*c.type, c.base, &first, &second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

}  // namespace
