// Access rules on hand-built hierarchies: nested classes, fields and properties named at the start
// of an operand (ResolveModeOperand) and after "." on a value (ResolveModeMember), their messages and
// the copy a current class holds of an inherited member; methods judged by the same rules.
#include "../model/HierarchyFixture.h"

#include <tuple>
#include <vector>

#include "base/ScriptEngine.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "semantics/AccessRules.h"
#include "semantics/NameResolution.h"

namespace {

using C = KScriptClass;
using Row = std::tuple<int, std::u16string, int>;

class AccessRulesTest : public HierarchyTest {
protected:
    void SetUp() override {
        HierarchyTest::SetUp();
        engine.Diagnostics = &messages;
    }

    // The member of `owner` named `name`, as a member lookup of `owner` finds it first.
    KScriptLookup Find(C *owner, const char16_t *name) {
        KScriptLookup lookup;
        EXPECT_TRUE(FindMember(lookup, owner, Lex(name)));
        return lookup;
    }

    // Runs the field and property rules; the stored messages as {kind, text, line}.
    std::vector<Row> Members(int mode, KScriptLookup &lookup, C *scope, KScriptNamed *current) {
        messages.Clear();
        try {
            ApplyMemberAccessRules(&engine, mode, lookup, scope, current, Lex(u"use", 9));
        } catch (const KScriptParseError &) {
            if (messages.Count() == 0) ADD_FAILURE() << "thrown without a message";
        }
        return Stored();
    }

    // Runs the routine rules on a method entry; `direct` receives whether it is to be called directly.
    std::vector<Row> Routine(int mode, KScriptLookup &cursor, C *context, bool *direct = nullptr) {
        messages.Clear();
        try {
            const bool called = ApplyRoutineAccessRules(&engine, mode, context, cursor, Lex(u"use", 9));
            if (direct != nullptr) *direct = called;
        } catch (const KScriptParseError &) {
            if (messages.Count() == 0) ADD_FAILURE() << "thrown without a message";
        }
        return Stored();
    }

    std::vector<Row> NestedAccess(const KScriptLookup &lookup, C *scope, KScriptNamed *current) {
        messages.Clear();
        try {
            CheckNestedEntityAccess(&engine, lookup, scope, current, Lex(u"use", 9));
        } catch (const KScriptParseError &) {
            if (messages.Count() == 0) ADD_FAILURE() << "thrown without a message";
        }
        return Stored();
    }

    std::vector<Row> Stored() const {
        std::vector<Row> stored;
        for (const KStoredMessage &message : messages)
            stored.emplace_back(message.Kind, Text(message.Text), message.Lexeme.Begin.Line);
        return stored;
    }

    static C::KProperty *Property(C *type, const char16_t *name, int access, bool isStatic = false) {
        C::KProperty property;
        property.Declaration->Position = Lex(name, 2);
        property.Declaration->DeclaringClass = property.Declaration->NameOwner = type;
        property.Declaration->Name = new UString(name);
        property.Access = access;
        property.Flags = static_cast<unsigned char>(C::PropertyAccessible | (isStatic ? C::PropertyStatic : 0));
        return type->Properties.Add(property);
    }

    KScriptEngine engine;
};

TEST_F(AccessRulesTest, FieldsNamedInTheCurrentClassFollowItsOwnCopies) {
    C *base = Class(u"Base");
    Field(base, u"secret", C::AccessPrivate);
    Field(base, u"guarded", C::AccessProtected);
    C *derived = Class(u"D", {base});
    Index(base);
    Index(derived);

    KScriptLookup secret = Find(derived, u"secret");
    EXPECT_EQ(Members(ResolveModeOperand, secret, derived, derived),
              (std::vector<Row>{{0, u"Закрытое поле 'Base.secret' класса недоступно", 9},
                                {1, u"Поле класса объявлено закрытым 'Base.secret'", 1}}));
    KScriptLookup guarded = Find(derived, u"guarded");
    EXPECT_TRUE(Members(ResolveModeOperand, guarded, derived, derived).empty());
    EXPECT_TRUE(Members(ResolveModeMember, guarded, derived, derived).empty());

    // Named in the parent (Base.guarded through the outward walk of a nested scope): D's own copy
    // stands in the result.
    KScriptLookup inParent = Find(base, u"guarded");
    EXPECT_TRUE(Members(ResolveModeOperand, inParent, base, derived).empty());
    EXPECT_EQ(inParent.Found, guarded.Found);
}

TEST_F(AccessRulesTest, InstanceMemberOfAnEnclosingClassNeedsAnObject) {
    C *outer = Class(u"Outer");
    Field(outer, u"count");
    Property(outer, u"size", C::AccessPublic);
    C *inner = Class(u"Inner", {}, outer);
    Index(outer);
    Index(inner);
    KScriptLookup count = Find(outer, u"count");
    EXPECT_EQ(Members(ResolveModeOperand, count, outer, inner),
              (std::vector<Row>{{0, u"Для обращения к члену класса полю 'Outer.count' необходим объект", 9}}));
    KScriptLookup size = Find(outer, u"size");
    EXPECT_EQ(Members(ResolveModeOperand, size, outer, inner),
              (std::vector<Row>{{0, u"Для обращения к члену класса свойству 'Outer.size' необходим объект", 9}}));
    delete inner;
}

// A method of a base class reads a field of a derived object: the base holds no copy of it, so
// the general rule decides (public only).
TEST_F(AccessRulesTest, ValueOfADerivedClassWithoutACopyInTheCurrentClass) {
    C *shape = Class(u"Shape");
    Field(shape, u"origin", C::AccessProtected);
    C *circle = Class(u"Circle", {shape});
    Field(circle, u"radius", C::AccessPublic);
    Field(circle, u"hidden", C::AccessPrivate);
    C *other = Class(u"Other");
    Index(shape);
    Index(circle);
    Index(other);

    KScriptLookup radius = Find(circle, u"radius");
    EXPECT_TRUE(Members(ResolveModeMember, radius, circle, shape).empty());
    KScriptLookup hidden = Find(circle, u"hidden");
    EXPECT_EQ(Members(ResolveModeMember, hidden, circle, shape),
              (std::vector<Row>{{0, u"Закрытое поле 'Circle.hidden' класса недоступно", 9},
                                {1, u"Поле класса объявлено закрытым 'Circle.hidden'", 1}}));
    // The current class's own view of a protected member it holds; an unrelated class sees none.
    KScriptLookup origin = Find(circle, u"origin");
    EXPECT_TRUE(Members(ResolveModeMember, origin, circle, shape).empty());
    EXPECT_EQ(Members(ResolveModeMember, origin, circle, other),
              (std::vector<Row>{{0, u"Защищенное поле 'Shape.origin' класса недоступно", 9},
                                {1, u"Поле класса объявлено защищенным 'Shape.origin'", 1}}));
}

TEST_F(AccessRulesTest, StaticMembers) {
    C *owner = Class(u"K");
    Field(owner, u"count", C::AccessPrivate, nullptr, 0, true);
    Field(owner, u"total", C::AccessPublic, nullptr, 0, true);
    Property(owner, u"Level", C::AccessProtected, true);
    C *derived = Class(u"D", {owner});
    C *stranger = Class(u"S");
    Index(owner);
    Index(derived);
    Index(stranger);

    KScriptLookup count = Find(owner, u"count");
    EXPECT_EQ(count.Kind, KindStaticField);
    EXPECT_EQ(Members(ResolveModeMember, count, owner, owner),
              (std::vector<Row>{{0,
                                 u"Нельзя обратиться к статическому полю класса через экземпляр, для обращения "
                                 u"используйте синтаксис 'K.count'",
                                 9}}));
    KScriptLookup level = Find(owner, u"Level");
    EXPECT_EQ(Members(ResolveModeMember, level, owner, owner),
              (std::vector<Row>{{0,
                                 u"Нельзя обратиться к статическому свойству класса через экземпляр, для "
                                 u"обращения используйте синтаксис 'K.Level'",
                                 9}}));
    EXPECT_TRUE(Members(ResolveModeOperand, count, owner, owner).empty());
    EXPECT_TRUE(Members(ResolveModeOperand, level, owner, derived).empty());
    EXPECT_EQ(level.Found, Find(owner, u"Level").Found);  // the record found stays
    EXPECT_EQ(Members(ResolveModeOperand, level, owner, stranger),
              (std::vector<Row>{{0, u"Защищенное свойство класса недоступно 'K.Level'", 9},
                                {1, u"Свойство класса объявлено защищенным 'K.Level'", 2}}));
    KScriptLookup total = Find(owner, u"total");
    EXPECT_TRUE(Members(ResolveModeOperand, total, owner, stranger).empty());
}

// The rules of held copies are one for data members and routines: a field and a method of a base,
// named in a derived class, in a class holding two copies of them, in a stranger and on a value,
// are judged alike and reported in the same shapes.
TEST_F(AccessRulesTest, FieldsAndMethodsShareTheRulesOfHeldCopies) {
    C *base = Class(u"Base");
    Field(base, u"f", C::AccessProtected);
    Method(base, u"M", {}, KScriptObjRoutine::DeclarePlain, C::AccessProtected);
    Field(base, u"hidden", C::AccessPrivate);
    Method(base, u"Hidden", {}, KScriptObjRoutine::DeclarePlain, C::AccessPrivate);
    C *left = Class(u"Left", {base});
    C *right = Class(u"Right", {base});
    C *both = Class(u"Both", {left, right});
    C *stranger = Class(u"S");
    for (C *type : {base, left, right, both, stranger}) Index(type);

    // Named without an object in a derived class: the derived class's copy stands in the result, and
    // the method is called directly.
    KScriptLookup field = Find(base, u"f");
    EXPECT_TRUE(Members(ResolveModeOperand, field, base, left).empty());
    EXPECT_EQ(field.Found, Find(left, u"f").Found);
    KScriptLookup method = Find(base, u"M");
    bool direct = false;
    EXPECT_TRUE(Routine(ResolveModeOperand, method, left, &direct).empty());
    EXPECT_TRUE(direct);
    EXPECT_EQ(method.Found, Find(left, u"M").Found);

    // The copy a derived class holds of a private member is not accessible.
    KScriptLookup hidden = Find(base, u"hidden");
    EXPECT_EQ(Members(ResolveModeOperand, hidden, base, left),
              (std::vector<Row>{{0, u"Закрытое поле 'Base.hidden' класса недоступно", 9},
                                {1, u"Поле класса объявлено закрытым 'Base.hidden'", 1}}));
    KScriptLookup hiddenMethod = Find(base, u"Hidden");
    EXPECT_EQ(Routine(ResolveModeOperand, hiddenMethod, left),
              (std::vector<Row>{{0, u"Закрытый метод класса недоступен 'Base.Hidden()'", 9},
                                {1, u"Метод класса объявлен закрытым 'Base.Hidden()'", 1}}));

    // Two copies through two parents; none in a stranger.
    field = Find(base, u"f");
    EXPECT_EQ(Members(ResolveModeOperand, field, base, both),
              (std::vector<Row>{{0, u"Неоднозначность выбора между членами класса 'Base.f' и 'Base.f'", 9}}));
    method = Find(base, u"M");
    EXPECT_EQ(
        Routine(ResolveModeOperand, method, both),
        (std::vector<Row>{{0, u"Неоднозначность выбора между членами класса методами 'Base.M()' и 'Base.M()'", 9}}));
    field = Find(base, u"f");
    EXPECT_EQ(Members(ResolveModeOperand, field, base, stranger),
              (std::vector<Row>{{0, u"Для обращения к члену класса полю 'Base.f' необходим объект", 9}}));
    method = Find(base, u"M");
    EXPECT_EQ(Routine(ResolveModeOperand, method, stranger),
              (std::vector<Row>{{0, u"Для обращения к члену класса методу 'Base.M()' необходим объект", 9}}));

    // On a value of the derived class: its own view there, public only in a stranger.
    field = Find(left, u"f");
    EXPECT_TRUE(Members(ResolveModeMember, field, left, left).empty());
    EXPECT_EQ(Members(ResolveModeMember, field, left, stranger),
              (std::vector<Row>{{0, u"Защищенное поле 'Base.f' класса недоступно", 9},
                                {1, u"Поле класса объявлено защищенным 'Base.f'", 1}}));
    method = Find(left, u"M");
    direct = true;
    EXPECT_TRUE(Routine(ResolveModeMember, method, left, &direct).empty());
    EXPECT_FALSE(direct);
    EXPECT_EQ(Routine(ResolveModeMember, method, stranger),
              (std::vector<Row>{{0, u"Защищенный метод класса недоступен 'Base.M()'", 9},
                                {1, u"Метод класса объявлен защищенным 'Base.M()'", 1}}));
}

TEST_F(AccessRulesTest, NestedClasses) {
    KScriptNamespace space{EmptyLexeme, &root, UString(u"N")};
    for (int access : {C::AccessPrivate, C::AccessProtected}) {
        const bool closed = access == C::AccessPrivate;
        C *outer = Class(closed ? u"Outer" : u"Outer2");
        Nested(outer, u"Inner");
        outer->Classes[0].Access = access;
        C *sibling = Nested(outer, u"Sibling");  // parents not resolved yet: decided by enclosure
        C *stranger = Class(u"C");
        C *derived = Class(u"D", {outer});
        Index(outer);
        Index(stranger);
        Index(derived);

        const KScriptLookup entry = Find(outer, u"Inner");
        ASSERT_EQ(entry.Kind, KindNestedClass);
        const std::u16string text = Text(outer->Name) + u".Inner";
        const std::vector<Row> denied{
            {0, (closed ? u"Закрытый класс '" : u"Защищенный класс '") + text + u"' недоступен", 9},
            {1, u"Класс '" + text + (closed ? u"' объявлен закрытым" : u"' объявлен защищенным"), 1}};
        EXPECT_TRUE(NestedAccess(entry, outer, outer).empty());
        EXPECT_TRUE(NestedAccess(entry, outer, sibling).empty());
        EXPECT_EQ(NestedAccess(entry, outer, stranger), denied);
        EXPECT_EQ(NestedAccess(entry, outer, &space), denied);
        if (closed)
            EXPECT_EQ(NestedAccess(entry, outer, derived), denied);
        else
            EXPECT_TRUE(NestedAccess(entry, outer, derived).empty());
    }
}

}  // namespace
