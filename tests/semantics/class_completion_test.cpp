// Class completion: parents first and once, the implicit members every class gets, the chain.
#include "CompletionTestSupport.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "parser/RoutineDeclaration.h"
#include "semantics/CompletionState.h"

namespace {

using R = KScriptObjRoutine;
using ClassCompletionTest = CompletionTest;

// The routines of the list the class declares itself whose flags include `flags`.
int OwnRoutinesWith(const KScriptClass &type, uint16_t flags) {
    int count = 0;
    for (const KScriptClass::KRoutineEnvelop &entry : type.Routines)
        if (entry.DeclaringClass() == &type && (entry.Routine->Flags & flags) == flags) ++count;
    return count;
}

TEST_F(ClassCompletionTest, ParentsCompleteFirstAndEveryClassOnce) {
    KScriptClass *a = Class(u"A");
    KScriptClass *b = Class(u"B");
    KScriptClass *d = Class(u"D");
    Parents(a, {u"B"});
    Parents(b, {u"D"});
    CompleteClassPass(&engine, a);
    for (KScriptClass *type : {a, b, d}) EXPECT_EQ(type->Flags & 0x30, 0x30) << Utf8(Text(type->Name));
    Pass1();
    for (KScriptClass *type : {a, b, d}) {
        SCOPED_TRACE(Utf8(Text(type->Name)));
        EXPECT_EQ(OwnOperatorCount(*type, u"=="), 2);
        EXPECT_EQ(OwnOperatorCount(*type, u"!="), 2);
        EXPECT_EQ(OwnRoutinesWith(*type, R::FlagConstructor), 1);
        EXPECT_NE(type->GetDestructor(), nullptr);
    }
    // Inherited members stand in front of the class's own ones once the member index is built.
    EXPECT_GT(a->Routines.Count(), OwnRoutinesWith(*a, 0));
}

TEST_F(ClassCompletionTest, ImplicitConstructorsAndDestructors) {
    KScriptClass *plain = Class(u"Plain");
    KScriptClass *value = Struct(u"Value");
    KScriptClass *withConstructor = Class(u"Made");
    Routine(withConstructor, R::DeclareConstructor, u"Made");
    Pass1();

    const KScriptClass::KRoutineEnvelop &implicit = plain->Routines[plain->Routines.Count() - 1];
    EXPECT_EQ(implicit.Access, KScriptClass::AccessPublic);
    EXPECT_EQ(implicit.Routine->Flags, R::FlagConstructor | R::FlagImplicit | R::FlagNoOwnCode);
    EXPECT_EQ(Text(implicit.Routine->Name), u"Plain");
    EXPECT_EQ(OwnRoutinesWith(*value, R::FlagConstructor), 0);
    EXPECT_EQ(OwnRoutinesWith(*withConstructor, R::FlagConstructor), 1);
    EXPECT_EQ(OwnRoutinesWith(*withConstructor, R::FlagImplicit), 0);

    const KScriptClass::KRoutineEnvelop *objectConstructor = nullptr;
    for (const KScriptClass::KRoutineEnvelop &own : engine.ClassObject->Routines)
        if ((own.Routine->Flags & R::FlagConstructor) != 0) objectConstructor = &own;
    ASSERT_NE(objectConstructor, nullptr);
    EXPECT_EQ(objectConstructor->Access, KScriptClass::AccessPrivate);
    EXPECT_EQ(objectConstructor->Routine->Flags, 0x01C0);

    for (KScriptClass *type : {plain, value, withConstructor, engine.ClassObject}) {
        const KScriptObjRoutine *destructor = type->GetDestructor();
        ASSERT_NE(destructor, nullptr) << Utf8(Text(type->Name));
        EXPECT_EQ(Text(destructor->Name), u"~" + Text(type->Name));
        EXPECT_EQ(type->Rttis[0].VirtualRoutines[0].Access, KScriptClass::AccessPublic);
    }
    // A value type compares through its own operators only.
    EXPECT_EQ(OwnOperatorCount(*value, u"=="), 0);
}

// Money declares "==" over (Money, Money) (written `name`) and "!=" over (Money, null): of the four
// implicit comparisons only those it does not declare are added, and no duplicate is reported.
// A virtual method declared before the destructor exists stands in slot 0 until the implicit
// destructor takes that slot; the method moves to slot 1.
TEST_F(ClassCompletionTest, TheImplicitDestructorTakesSlotZero) {
    KScriptClass *shape = Class(u"Shape");
    const std::u16string declaration = u") { }";
    code.SetText(declaration.c_str(), int(declaration.size()), 1);
    code.LastToken = Range(u"Draw");
    DeclareRoutine(&engine, R::DeclareVirtual, shape, KScriptClass::AccessPublic);
    ASSERT_EQ(Text(shape->Rttis[0].VirtualRoutines[0].Routine->Name), u"Draw");
    CompleteClass(&engine, shape);
    const auto &slots = shape->Rttis[0].VirtualRoutines;
    ASSERT_EQ(slots.Count(), 2);
    EXPECT_EQ(Text(slots[0].Routine->Name), u"~Shape");
    EXPECT_EQ(Text(slots[1].Routine->Name), u"Draw");
}

TEST_F(ClassCompletionTest, AComparisonTheClassDeclaresIsItsOwn) {
    for (const char16_t *written : {u"Money", u"Shop.Money", u"global.Shop.Money"}) {
        SCOPED_TRACE(Utf8(written));
        KScriptNamespace *shop = Namespace(u"Shop");
        KScriptClass *money = Class(u"Money", shop);
        const auto declare = [&](const char16_t *sign, KScriptObj *right) {
            KScriptObjRoutine *routine = Routine(money, R::DeclareOperator, sign, Parse(u"логическое"));
            KScriptLocalVars::KLocalVars &list = routine->Ensure();
            list.Add(KScriptLocalVars::KLocalVar{EmptyLexeme, 0, Parse(written), routine, new UString(u"a"), 0, -1});
            list.Add(KScriptLocalVars::KLocalVar{EmptyLexeme, 0, right, routine, new UString(u"b"), 0, -1});
        };
        declare(u"==", Parse(written));
        declare(u"!=", engine.ClassNull);  // already resolved: a source cannot name null as a type
        CompleteClass(&engine, money);
        EXPECT_EQ(OwnOperatorCount(*money, u"=="), 2);  // the declared one and (Money, null)
        EXPECT_EQ(OwnOperatorCount(*money, u"!="), 2);  // the declared one and (Money, Money)
        EXPECT_EQ(messages.Count(), 0);
    }
}

TEST_F(ClassCompletionTest, TheChainNamesTheClassesFromTheOneMetAgain) {
    KScriptClass *a = Class(u"A");
    KScriptClass *b = Class(u"B");
    KScriptClass *c = Class(u"C");
    for (KScriptClass *type : {a, b, c}) chain.Add(KClassesChainItem{0, type});
    EXPECT_EQ(FindInClassChain(chain, b), 1);
    EXPECT_EQ(FindInClassChain(chain, engine.ClassObject), -1);
    EXPECT_EQ(Text(ClassChainText(chain, b)), u"B, C");
    EXPECT_EQ(Text(ClassCycleText(chain, a)), u"Циклическая зависимость включающая классы 'A' и 'C' (A, B, C)");
}

TEST_F(ClassCompletionTest, ParentsResolvedAgainWhileUnderWayAreAnInternalError) {
    KScriptClass *a = Class(u"A");
    engine.Completion->ClassesResolvingParents.Add(a);
    EXPECT_THROW(ResolveParentsWithNewChain(&engine, a), EKUnexpectedExecutionPoint);
    EXPECT_EQ(OwnOperatorCount(*a, u"=="), 0);
}

TEST_F(ClassCompletionTest, TheResolvedClassBehindALookup) {
    KScriptClass *a = Class(u"A");
    KScriptEnum *color = Enum(u"Color", a);
    KScriptLookup lookup;
    lookup.Kind = KindClass;
    lookup.Found = a;
    EXPECT_EQ(GetResolvedClass(lookup), a);
    lookup.Kind = KindNestedEnum;
    lookup.Found = &a->Enums[0];
    EXPECT_EQ(GetResolvedClass(lookup), color);
    lookup.Kind = KindField;
    EXPECT_EQ(GetResolvedClass(lookup), nullptr);
}

}  // namespace
