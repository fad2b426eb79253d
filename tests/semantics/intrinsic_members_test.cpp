// The records the intrinsic member makers leave: parameters, names, flags, entries and intrinsics,
// the reader's last token, and the identity comparisons of reference classes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "model/ScriptLookup.h"
#include "parser/OperatorTable.h"
#include "semantics/IntrinsicMembers.h"

namespace {

using R = KScriptObjRoutine;
using Signatures = std::vector<std::u16string>;

// For a function the list starts with "result", since the result is kept as parameter 0. A
// procedure's list starts with its first real parameter. Every parameter must have a name, as the
// pointer is followed unchecked.
std::vector<std::u16string> ParameterNames(const R &routine) {
    std::vector<std::u16string> names;
    for (int i = 0; i < routine.Count(); ++i) names.push_back(Text(*routine.At(i).Name));
    return names;
}

// True for an intrinsic of the raising form (a row TOVIC_INTRINSIC_ROUTED).
bool IsRoutedIntrinsic(KIntrinsicId id) {
    // The case labels come from Intrinsics.def itself: plain rows expand to nothing and routed
    // rows to a case, so a new row is covered without a change here. The macros are defined
    // differently again further down, so the .def file has to undefine them at its end.
    switch (id) {
#define TOVIC_INTRINSIC(name)
#define TOVIC_INTRINSIC_ROUTED(name)                                                                                   \
    case KIntrinsicId::name:                                                                                           \
        return true;
#include "model/Intrinsics.def"
    default:
        return false;
    }
}

// Every static routine of every built-in class has the shape of its maker.
TEST_F(BuiltinsTest, EveryBuiltinMemberHasTheShapeOfItsMaker) {
    // The engine's built-in classes and their members exist only after this call, and every test
    // here starts with it.
    Register();
    int operators = 0, casts = 0, routines = 0;
    // Member 0 is left out. From 1 on each member is cast to a class without a check, so nothing
    // but classes may stand there after registration.
    for (int m = 1; m < Root().Members.Count(); ++m) {
        const auto &type = static_cast<const KScriptClass &>(*Root().Members[m]);
        for (int i = 0; i < type.StaticRoutines.Count(); ++i) {
            const KScriptClass::KRoutineEnvelop &entry = type.StaticRoutines[i];
            const R &routine = *entry.Routine;
            SCOPED_TRACE(Utf8(Signature(routine)));
            EXPECT_EQ(entry.DeclaringClass(), &type);
            EXPECT_EQ(entry.PartOffset, 0);
            EXPECT_EQ(entry.Access, KScriptClass::AccessPublic);
            EXPECT_EQ(entry.Flags, KScriptClass::EnvelopAccessible);
            EXPECT_EQ(routine.NativeMarker, R::NativeIntrinsic);
            EXPECT_NE(routine.Intrinsic, KIntrinsicId::None);
            EXPECT_EQ(routine.Owner(), &type);
            // Built-in parameters have no place in any source, hence the source index of -1.
            for (int p = 0; p < routine.Count(); ++p) {
                const KScriptLocalVars::KLocalVar &parameter = routine.At(p);
                EXPECT_EQ(parameter.Owner, &routine);
                EXPECT_EQ(parameter.Ordinal, -1);
                EXPECT_EQ(parameter.Range.Begin.Source, -1);
                // Only parameter 0 of a function is the result slot. In a procedure such as Move,
                // parameter 0 is an ordinary parameter and carries no modifier.
                EXPECT_EQ(parameter.Modifier, p == 0 && routine.ObjectKind == KindFunction
                                                  ? KScriptLocalVars::ModifierResult
                                                  : KScriptLocalVars::ModifierNone);
            }
            const std::vector<std::u16string> names = ParameterNames(routine);
            // Casts carry the operator flag too, so they must be picked out before the operator
            // branch, or they would be counted and checked as operators.
            if ((routine.Flags & (R::FlagImplicitCast | R::FlagExplicitCast)) != 0) {
                ++casts;
                // Whole flag values are compared, not single bits, so a cast marked both implicit
                // and explicit fails, as does one with an extra flag.
                EXPECT_TRUE(routine.Flags == (R::FlagStatic | R::FlagOperator | R::FlagImplicitCast) ||
                            routine.Flags == (R::FlagStatic | R::FlagOperator | R::FlagExplicitCast));
                EXPECT_EQ(Text(routine.Name), u"");
                EXPECT_EQ(routine.Range().Begin.Source, -1);
                EXPECT_EQ(names, (std::vector<std::u16string>{u"result", u"Operand"}));
                // Parameter 0 is the result, so 1 is the operand: a conversion is kept in the
                // class it converts from.
                EXPECT_EQ(routine.At(1).Type, &type);
            } else if ((routine.Flags & R::FlagOperator) != 0) {
                ++operators;
                EXPECT_EQ(routine.Flags, R::FlagStatic | R::FlagOperator);
                EXPECT_EQ(routine.ObjectKind, KindFunction);
                // The number of names tells the two forms apart: the result and one operand make 2
                // for a unary operator, the result and two operands make 3 for a binary one.
                if (names.size() == 2)
                    EXPECT_EQ(names[1], u"Operand");
                else
                    EXPECT_EQ(names, (std::vector<std::u16string>{u"result", u"LeftOperand", u"RightOperand"}));
                EXPECT_EQ(routine.At(1).Type, &type);  // the owner is the (left) operand's class
            } else {
                ++routines;
                EXPECT_EQ(routine.Flags, R::FlagStatic);
            }
        }
    }
    // The totals also keep the loops from passing on an empty or shortened list. They change with
    // each built-in member added or removed.
    EXPECT_EQ(casts, 7);
    // Each of the four classes gets four comparisons, == and != against its own class and against
    // null, so the sum is 68 + 16 = 84.
    EXPECT_EQ(operators, 68 + 4 * 4);  // the completed object and control-flow classes compare identities
    EXPECT_EQ(routines, 6);
}

TEST_F(BuiltinsTest, NamedRoutinesAreStaticFunctionsOrProcedures) {
    Register();
    // The routines are fetched by index, so these checks depend on the order in which the members
    // are registered.
    const R &create = *engine.ClassString->StaticRoutines[0].Routine;
    EXPECT_EQ(ParameterNames(create), (std::vector<std::u16string>{u"result", u"Begin", u"Out"}));
    EXPECT_EQ(create.Intrinsic, KIntrinsicId::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP);
    const KScriptClass::KRoutines &memory = engine.ClassMemory->StaticRoutines;
    const R &move = *memory[1].Routine;
    EXPECT_EQ(move.ObjectKind, KindProcedure);
    EXPECT_EQ(ParameterNames(move), (std::vector<std::u16string>{u"From", u"To", u"Size"}));
    EXPECT_EQ(memory[2].Routine->ObjectKind, KindFunction);
    EXPECT_EQ(memory[2].Routine->Intrinsic, KIntrinsicId::FreeMem);
    // The first routine of each class stands for the rest here: its range has text but no source,
    // line or column.
    const KScriptClass::KRoutines *lists[] = {&engine.ClassString->StaticRoutines, &memory};
    for (const KScriptClass::KRoutines *list : lists) {
        const R &routine = *(*list)[0].Routine;
        EXPECT_EQ(routine.Flags, R::FlagStatic);
        EXPECT_EQ(routine.Range().Begin.Source, -1);
        EXPECT_EQ(routine.Range().Begin.Line, -1);
        EXPECT_EQ(routine.Range().End.Column, -1);
    }
    // Each routine's range is its name's fixed text.
    EXPECT_EQ(Text(LexemeText(memory[1].Routine->Range())), u"Move");
}

TEST_F(BuiltinsTest, IntrinsicsFollowTheOperandClasses) {
    Register();
    // Members are looked up by their full signature, because one symbol has several overloads in a
    // class and an index would shift as soon as one is added.
    auto intrinsicOf = [](const KScriptClass &type, const std::u16string &signature) {
        for (int i = 0; i < type.StaticRoutines.Count(); ++i)
            if (Signature(*type.StaticRoutines[i].Routine) == signature)
                return type.StaticRoutines[i].Routine->Intrinsic;
        // No row below expects None, so a signature that isn't found shows up as a failure.
        return KIntrinsicId::None;
    };
    // The class pointers are copied as the table is built, so Register has to run first. The
    // intrinsic depends on the operand order too: string == null takes the special comparison with
    // null, while null == string takes the general one.
    const struct {
        const KScriptClass *Type;
        const char16_t *Signature;
        KIntrinsicId Intrinsic;
    } cases[] = {
        {engine.ClassInt, u"+(целочисленное):целочисленное", KIntrinsicId::Nop},
        {engine.ClassDouble, u"+(вещественное):вещественное", KIntrinsicId::Nop},
        {engine.ClassInt, u"-(целочисленное):целочисленное", KIntrinsicId::SLInt_Negative_SLP},
        {engine.ClassInt, u"++(целочисленное):целочисленное", KIntrinsicId::DPDrf_IntInc},
        {engine.ClassInt, u"/(целочисленное,целочисленное):вещественное", KIntrinsicId::E_SLPInt_Divide_SLInt_SLPP},
        {engine.ClassDouble, u"/(вещественное,целочисленное):вещественное",
         KIntrinsicId::E_SLPDouble_Divide_SLInt_SLPP},
        {engine.ClassString, u"==(строка,пусто):логическое", KIntrinsicId::SL_CompareENull_SLP},
        {engine.ClassNull, u"==(пусто,строка):логическое", KIntrinsicId::SLPInt_CompareE_SLInt_SLPP},
        {engine.ClassNull, u"!=(пусто,строка):логическое", KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP},
        {engine.ClassByte, u"(байт):строка", KIntrinsicId::SLChar_CastString_SLP},
        {engine.ClassObject, u"metatype(объект):Metatype", KIntrinsicId::SLRef_2Rtti_SLPRef},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Utf8(c.Signature));
        EXPECT_EQ(intrinsicOf(*c.Type, c.Signature), c.Intrinsic);
    }
    // Each instruction of the raising form (a TOVIC_INTRINSIC_ROUTED row) is the intrinsic of exactly
    // one member.
    std::map<int, int> raising, eachOnce;  // by id
// This time a routed row expands to a statement that enters its id with the count 1, which builds
// the expected map straight from the list.
#define TOVIC_INTRINSIC(name)
#define TOVIC_INTRINSIC_ROUTED(name) eachOnce[int(KIntrinsicId::name)] = 1;
#include "model/Intrinsics.def"
    for (int m = 1; m < Root().Members.Count(); ++m) {
        const auto &type = static_cast<const KScriptClass &>(*Root().Members[m]);
        for (int i = 0; i < type.StaticRoutines.Count(); ++i) {
            const KIntrinsicId id = type.StaticRoutines[i].Routine->Intrinsic;
            // A new key starts at 0, so the value ends as the number of members that use the id.
            if (IsRoutedIntrinsic(id)) ++raising[int(id)];
        }
    }
    // Comparing whole maps catches both errors: an id used by two members has 2 instead of 1, and
    // an id used by none is missing from the left map.
    EXPECT_EQ(raising, eachOnce);
}

// The makers need no reader (the fixture's engine has none): an operator is named and placed by
// its symbol's fixed text, a conversion by nothing.
TEST_F(BuiltinsTest, IntrinsicMembersAreMadeWithoutAReader) {
    Register();
    // This check is fatal because with a reader present the rest of the test would prove nothing.
    ASSERT_EQ(engine.Code, nullptr);
    AddBuiltinCast(&engine, false, engine.ClassBool, engine.ClassInt, KIntrinsicId::SLChar_CastInt_SLP);
    // The cast was just appended, so it is the last entry, and it must be fetched before the
    // operator below is added behind it.
    const KScriptObjRoutine &cast = *engine.ClassBool->StaticRoutines.Last().Routine;
    EXPECT_EQ(cast.Range().Begin.Pointer, nullptr);
    EXPECT_EQ(Text(cast.Name), u"");
    AddBuiltinOperator(&engine, OpNotEqual, engine.ClassBool, engine.ClassInt, false, engine.ClassBool,
                       KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP);
    const KScriptObjRoutine &notEqual = *engine.ClassBool->StaticRoutines.Last().Routine;
    EXPECT_EQ(Text(LexemeText(notEqual.Range())), u"!=");
    // Only the text pointers of the range are real. Line and source stay at -1, as the symbol
    // comes from no source file.
    EXPECT_EQ(notEqual.Range().Begin.Line, -1);
    EXPECT_EQ(notEqual.Range().End.Source, -1);
    EXPECT_EQ(StaticSignatures(*engine.ClassBool).back(), u"!=(логическое,целочисленное):логическое");
}

// Classes made as the declaration parser makes them, owned by Root.
KScriptClass *Declare(KScriptNamespace &root, const std::u16string &name, bool structFlag) {
    // The lexeme keeps raw pointers into the name, so the texts live until the program ends. Each
    // string has its own allocation: a growing vector would move strings held directly, and the
    // characters of short ones would move with them.
    static std::vector<std::unique_ptr<std::u16string>> texts;
    texts.push_back(std::make_unique<std::u16string>(name));
    const char16_t *text = texts.back()->c_str();
    // The end points one past the last character: for "Widget" it is the start plus 6.
    const KScriptLexeme range{{text, 0, 1, 1}, {text + name.size(), 0, 1, 1}};
    auto *type = new KScriptClass(range, &root, structFlag, false);
    root.AddChild(type);
    return type;
}

TEST_F(BuiltinsTest, ImplicitComparisonsOnlyForReferenceClasses) {
    Register();
    KScriptClass *declared = Declare(Root(), u"Widget", false);
    // This is the first class declared after registration, so the number moves when a built-in
    // class that takes a serial is added or removed.
    EXPECT_EQ(declared->Serial, 20);
    AddImplicitComparisons(&engine, declared);
    // The order is fixed: both comparisons with the own class, then both with null. Entry 0 is
    // thus == on two Widgets and entry 3 is != against null, which the two checks below rely on.
    EXPECT_EQ(StaticSignatures(*declared),
              (Signatures{u"==(Widget,Widget):логическое", u"!=(Widget,Widget):логическое",
                          u"==(Widget,пусто):логическое", u"!=(Widget,пусто):логическое"}));
    EXPECT_EQ(declared->StaticRoutines[0].Routine->Intrinsic, KIntrinsicId::SLPInt_CompareE_SLInt_SLPP);
    EXPECT_EQ(declared->StaticRoutines[3].Routine->Intrinsic, KIntrinsicId::SL_CompareNENull_SLP);

    AddImplicitComparisons(&engine, engine.ClassMemory);
    // The class already has its four named routines, and the comparisons are added behind them.
    EXPECT_EQ(engine.ClassMemory->StaticRoutines.Count(), 4 + 4);

    KScriptClass *structure = Declare(Root(), u"Point", true);
    KScriptClass *enumeration =
        KScriptClass::ConstructWithKind(KindEnum, EmptyLexeme, &Root(), engine.ClassObject, 4, true);
    Root().AddChild(enumeration);
    for (KScriptClass *type :
         {structure, enumeration, engine.ClassObjectPointer, engine.ClassString, engine.ClassInt}) {
        // The built-in types already have static routines of their own, so the count is compared
        // with the one before the call, not with zero.
        const int before = type->StaticRoutines.Count();
        AddImplicitComparisons(&engine, type);
        EXPECT_EQ(type->StaticRoutines.Count(), before);
    }
}

}  // namespace
