// Event and enum declarations: parameters, item values and their errors, the comparison operators.
#include <gtest/gtest.h>

#include <string>

#include "DeclarationTestSupport.h"
#include "model/IntrinsicId.h"
#include "model/Routine.h"
#include "model/ScriptEnum.h"
#include "model/ScriptEvent.h"

namespace {
using Class = KScriptClass;

// Each row gives a case name, a source and the first message with its line and column. The sources
// stop at the first error, so a row tests one message.
TEST(EventsEnumsTest, ErrorsOfEventsAndEnums) {
    // The column tells which token is blamed. A repeated constant is reported at the constant
    // itself: in "P = 1, Q = 1" that is column 21. A counted value has no token of its own, so its
    // clash is found once the item ends and is reported at the separator: with "P = 1, Q = 0, R,
    // S" the value of R becomes 1 and the message points at the comma in column 25, or at the "}"
    // when R is last.
    const DeclarationCase cases[] = {
        {"qualified event name", u"event A.Changed(int a);", "Имя события должно быть простым @1:9"},
        {"qualified event name after a result", u"event int A.Changed(int a);",
         "Имя события должно быть простым @1:11"},
        {"generic event name", u"event Changed<int>(int a);", "Имя события должно быть простым @1:18"},
        {"event without parameters", u"event int Changed;", "'(' is expected @1:18"},
        {"event without semicolon", u"event Changed(int a) }", "';' is expected @1:22"},
        {"event twice", u"event E(); event E();", "Cannot declare event 'E', event is already declared  @1:18"},
        {"enum without items", u"enum E {}", "Name is expected @1:9"},
        {"comma before the brace", u"enum E { P, }", "Name is expected @1:13"},
        {"enum without brace", u"enum E P", "'{' is expected @1:8"},
        {"item without separator", u"enum E { P Q }", "', = }' is expected @1:12"},
        {"value without comma", u"enum E { P = 1 Q }", "', }' is expected @1:16"},
        {"minus before a value", u"enum E { P = -1 }", "Ожидается числовая константа @1:14"},
        {"real value", u"enum E { P = 1.5 }", "Integer constant is expected @1:17"},
        {"item twice", u"enum E { P, P }", "Cannot declare enum item 'P', enum item is already declared  @1:13"},
        {"equal constants", u"enum E { P = 1, Q = 1 }", "Значение '1' уже используется для имени 'P' @1:21"},
        {"counted value equal to an earlier one", u"enum E { P = 1, Q = 0, R, S }",
         "Значение '1' уже используется для имени 'P' @1:25"},
        {"last item equal to an earlier one", u"enum E { P = 1, Q = 0, R }",
         "Значение '1' уже используется для имени 'P' @1:26"},
        {"enum name is a number", u"enum 5 {}", "Name is expected @1:6"},
    };
    ExpectOutcomes(cases);
}

// A declaration whose name can't be read still leaves its entry in the owner's list, holding null.
// Code that walks or releases a model after a failed parse has to allow for that, both among the
// root's members and in a class's events.
TEST(EventsEnumsTest, AFailedNameLeavesANullSlot) {
    DeclarationModel model;
    EXPECT_EQ(model.Parse(u"enum E { P } enum 5 {}"), "Name is expected @1:19");
    // The slot of the second enum; the first one, E, was read in full before the error.
    EXPECT_EQ(model.Root().Members.Last(), nullptr);
    DeclarationModel inClass;
    EXPECT_EQ(inClass.Parse(u"class A { event int 5(); }"), "Name is expected @1:21");
    ASSERT_EQ(inClass.Class("A")->Events.Count(), 1);
    EXPECT_EQ(inClass.Class("A")->Events[0].Event, nullptr);
}

// Writes the items in declaration order as "name=value" with single spaces between, so one
// comparison covers names, values, order and count.
std::string Values(const KScriptEnum &type) {
    std::string text;
    for (const KScriptEnum::KEnumPair &item : type.Items)
        text += (text.empty() ? "" : " ") + Utf8Text(item.Name) + "=" + std::to_string(item.Value);
    return text;
}

TEST(EventsEnumsTest, ItemValuesCountOnIn32Bits) {
    DeclarationModel model;
    // An item without a constant gets the previous value plus one, starting from 0. The sum wraps
    // in 32 bits: after X = 2147483647, Y becomes -2147483648 and is accepted. Enum F shows that
    // an explicit constant replaces the counted value before duplicates are checked: after Q = 0,
    // R would count to 1 and clash with P, but R = 2 parses.
    ASSERT_EQ(model.Parse(u"enum A { P, Q, R } enum B { P, Q = 10, R } enum C { P = 1, Q } "
                          u"enum D { X = 2147483647, Y } enum F { P = 1, Q = 0, R = 2 }"),
              "ok");
    EXPECT_EQ(Values(static_cast<KScriptEnum &>(*model.Class("A"))), "P=0 Q=1 R=2");
    EXPECT_EQ(Values(static_cast<KScriptEnum &>(*model.Class("B"))), "P=0 Q=10 R=11");
    EXPECT_EQ(Values(static_cast<KScriptEnum &>(*model.Class("C"))), "P=1 Q=2");
    EXPECT_EQ(Values(static_cast<KScriptEnum &>(*model.Class("D"))), "X=2147483647 Y=-2147483648");
    const KScriptEnum &a = static_cast<KScriptEnum &>(*model.Class("A"));
    // R is the third item of the first enum, and its name stands at column 16.
    EXPECT_EQ(At(a.Items[2].Range()), "1:16");
    // Each item points back to its enum, so the address of the very object in the model is
    // compared, not a copy.
    EXPECT_EQ(a.Items[2].Scope, &a);
    EXPECT_EQ(a.Rttis[0].Parent, model.engine.ClassObject);
    EXPECT_EQ(a.ValueSize, 4);
    EXPECT_TRUE(a.Flags & Class::FlagValueType);
}

TEST(EventsEnumsTest, AnEnumComparesAsInt) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"enum E { P }"), "ok");
    const Class &type = *model.Class("E");
    ASSERT_EQ(type.StaticRoutines.Count(), 2);
    // Listed in the order the routines are made, "==" before "!=", and paired by index with the
    // names below. Both are integer comparisons, which fits an enum value of 4 bytes.
    const KIntrinsicId intrinsics[] = {KIntrinsicId::SLPInt_CompareE_SLInt_SLPP,
                                       KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP};
    const char *names[] = {"==", "!="};
    for (int i = 0; i < 2; ++i) {
        const KScriptObjRoutine &routine = *type.StaticRoutines[i].Routine;
        EXPECT_EQ(Utf8Text(routine.Name), names[i]);
        EXPECT_EQ(routine.Owner(), &type);
        EXPECT_EQ(routine.Intrinsic, intrinsics[i]);
        // Entry 0 is the result, so two operands make three entries.
        ASSERT_EQ(routine.Count(), 3);
        EXPECT_EQ(routine.At(0).Type, model.engine.ClassBool);
        EXPECT_EQ(routine.At(1).Type, &type);
        EXPECT_EQ(routine.At(2).Type, &type);
        EXPECT_EQ(Utf8Text(LexemeText(routine.Range())), names[i]);  // the symbol's text, in no source
        EXPECT_EQ(routine.Range().Begin.Source, -1);
    }
    // Making them leaves the reader where the parser stopped, on the enum's "}".
    EXPECT_EQ(Utf8Text(LexemeText(model.code.LastToken)), "}");
    // The token belongs to source 0, the parsed text, unlike the operators' names, whose source is
    // -1. An error reported after the enum thus still gets a real place.
    EXPECT_EQ(model.code.LastToken.Begin.Source, 0);
}

TEST(EventsEnumsTest, EventParametersFollowTheImplicitOnes) {
    // The implicit parameters are named in the message language, so both languages are run with a
    // fresh model each.
    for (int language : {0, 1}) {
        DeclarationModel model(language);
        ASSERT_EQ(model.Parse(u"event bool Closing(int code, ref string why); event Closed(int code);"), "ok");
        // The lookup returns the base class type; the cast holds because both names were declared
        // as events.
        const auto &closing = static_cast<KScriptEvent &>(*model.Class("Closing"));
        const auto &closed = static_cast<KScriptEvent &>(*model.Class("Closed"));
        // An event with a result has two implicit entries, result then context, so "code" is at
        // index 2 and "why" at 3. Without a result just the context comes first, and "code" moves
        // to index 1. Code that indexes declared parameters has to account for this shift.
        EXPECT_EQ(ParameterNames(closing.Parameters),
                  language == 0 ? "возврат контекст code why" : "return this code why");
        EXPECT_EQ(ParameterNames(closed.Parameters), language == 0 ? "контекст code" : "this code");
        EXPECT_EQ(TypeText(closing.Parameters.At(0).Type), "bool");
        EXPECT_EQ(closing.Parameters.At(2).Owner, &closing);
        EXPECT_EQ(closing.Parameters.At(3).Modifier, KScriptLocalVars::ModifierRef);
        EXPECT_EQ(closing.ObjectKind, KindEvent);
        // The event without result left the reusable type in place, empty; the other took it.
        ASSERT_NE(model.parse.ParsedType, nullptr);
        EXPECT_TRUE(model.parse.ParsedType->IsEmpty());
    }
}
}  // namespace
