// The built-in classes after registration: their order, serials, names, flags and engine fields,
// the fields of Metatype, the prebuilt objects and the static routines of each class.
#include <algorithm>
#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"

namespace {

using Signatures = std::vector<std::u16string>;

// Serial is written out in each row because the numbers are not consecutive among Root's members:
// 7 and 18 belong to the two pointer classes, which live in Internal and are checked after the
// loop.
struct KExpectedClass {
    const char16_t *Name;
    int Serial;
    unsigned char Flags;
    int ValueSize;
    const char16_t *Parent;  // null: no parent
};

// Registration order is part of the contract checked here, since both the place in Root and the
// serial are compared. Moving a class in the registration shifts the serials of the classes behind
// it and fails several rows at once.
TEST_F(BuiltinsTest, RootHoldsTheClassesInOrderWithTheirSerialsFlagsAndParents) {
    Register();
    const KExpectedClass expected[] = {
        {u"объект", 0, 0x30, 4, nullptr},
        {u"логическое", 1, 0x36, 4, u"объект"},  // completed for the frames of object's comparisons
        {u"байт", 2, 0x06, 2, u"объект"},
        {u"целочисленное", 3, 0x06, 4, u"объект"},
        {u"вещественное", 4, 0x06, 8, u"объект"},
        {u"строка", 5, 0x00, 0, u"объект"},
        {u"пусто", 6, 0x3E, 4, u"объект"},  // likewise
        {u"Metatype", 8, 0x01, 0, u"объект"},
        {u"ExceptionForBreak", 9, 0x30, 12, u"объект"},
        {u"ExceptionForContinue", 10, 0x30, 12, u"объект"},
        {u"ExceptionReturn", 11, 0x30, 12, u"объект"},
        {u"Exception", 12, 0x01, 0, u"объект"},
        {u"ExceptionNoObject", 13, 0x01, 0, u"Exception"},
        {u"ExceptionDivideByZero", 14, 0x01, 0, u"Exception"},
        {u"ExceptionInvalidCast", 15, 0x01, 0, u"Exception"},
        {u"ExceptionAmbiguousCast", 16, 0x01, 0, u"Exception"},
        {u"ExceptionLibrary", 17, 0x01, 0, u"Exception"},
        {u"Memory", 19, 0x01, 0, u"объект"},
    };
    // Root holds the Internal namespace and the 18 classes of the table, 19 members together. The
    // assertion stops the test before the loop could index past the end of a shorter list.
    ASSERT_EQ(Root().Members.Count(), 1 + int(std::size(expected)));
    EXPECT_EQ(Text(Root().Members[0]->Name), u"Internal");
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // Member 0 is Internal, so row i of the table matches member i + 1. The checked cast
        // yields null for a member that is not a class, and the assertion ends the test before it
        // is dereferenced.
        auto *type = dynamic_cast<KScriptClass *>(Root().Members[int(i) + 1]);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(Text(type->Name), expected[i].Name);
        EXPECT_EQ(type->Serial, expected[i].Serial);
        // The whole flag byte is compared, so an additional bit fails as well as a missing one.
        // For example bool has 0x36 and byte 0x06: the difference, 0x30, is the pair of bits that
        // completing a class sets.
        EXPECT_EQ(type->Flags, expected[i].Flags);
        // A size of 0 is what registration leaves for a class that has not been laid out. Metatype
        // shows 0 here, but gets the size of an RTTI row once the layout steps have run on it.
        EXPECT_EQ(type->ValueSize, expected[i].ValueSize);
        EXPECT_EQ(type->Range().Begin.Source, -1);
        // Before completion a class has one row, and its Parent is the direct parent. Rows for
        // further parts come later, when the layout flattens the parents' rows into the class.
        ASSERT_EQ(type->Rttis.Count(), 1);
        const KScriptObj *parent = type->Rttis[0].Parent;
        if (expected[i].Parent == nullptr)
            EXPECT_EQ(parent, nullptr);
        else
            EXPECT_EQ(ClassName(parent), expected[i].Parent);
    }
    // The pointer classes of byte and object, in Internal.
    ASSERT_EQ(Internal().Members.Count(), 2);
    // The order inside Internal follows the serials. The pointer class of byte is created between
    // null (6) and Metatype (8), the one of object between ExceptionLibrary (17) and Memory (19).
    auto *bytePointer = static_cast<KScriptClass *>(Internal().Members[0]);
    auto *objectPointer = static_cast<KScriptClass *>(Internal().Members[1]);
    EXPECT_EQ(Text(bytePointer->Name), u"байт*");
    EXPECT_EQ(bytePointer->Serial, 7);
    EXPECT_EQ(bytePointer->Flags, 0x0E);
    EXPECT_EQ(Text(objectPointer->Name), u"объект*");
    EXPECT_EQ(objectPointer->Serial, 18);
    // The first class the sources declare takes the next serial.
    EXPECT_EQ(KScriptClass::NextSerial, 20);
}

TEST_F(BuiltinsTest, EngineFieldsPointAtTheirClasses) {
    Register();
    // The array copies the engine's pointers at this point, so Register has to run before it is
    // built; otherwise the table would hold the values from before registration. The pointer class
    // of byte has no row here and is reached through ClassByte at the end of the test.
    const std::pair<KScriptClass *, const char16_t *> fields[] = {
        {engine.ClassObject, u"объект"},
        {engine.ClassBool, u"логическое"},
        {engine.ClassByte, u"байт"},
        {engine.ClassInt, u"целочисленное"},
        {engine.ClassDouble, u"вещественное"},
        {engine.ClassString, u"строка"},
        {engine.ClassNull, u"пусто"},
        {engine.ClassMetatype, u"Metatype"},
        {engine.ClassExceptionForBreak, u"ExceptionForBreak"},
        {engine.ClassExceptionForContinue, u"ExceptionForContinue"},
        {engine.ClassExceptionReturn, u"ExceptionReturn"},
        {engine.ClassException, u"Exception"},
        {engine.ClassExceptionNoObject, u"ExceptionNoObject"},
        {engine.ClassExceptionDivideByZero, u"ExceptionDivideByZero"},
        {engine.ClassExceptionInvalidCast, u"ExceptionInvalidCast"},
        {engine.ClassExceptionAmbiguousCast, u"ExceptionAmbiguousCast"},
        {engine.ClassExceptionLibrary, u"ExceptionLibrary"},
        {engine.ClassObjectPointer, u"объект*"},
        {engine.ClassMemory, u"Memory"},
    };
    for (size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(fields[i].first, nullptr);
        EXPECT_EQ(Text(fields[i].first->Name), fields[i].second);
    }
    // A pointer class and its target refer to each other: Pointee leads from the pointer class to
    // the target and PointerClass leads back. Both directions are checked for object.
    EXPECT_EQ(engine.ClassObjectPointer->Pointee, engine.ClassObject);
    EXPECT_EQ(engine.ClassObject->PointerClass, engine.ClassObjectPointer);
    EXPECT_EQ(engine.ClassByte->PointerClass, Internal().Members[0]);
}

TEST_F(BuiltinsTest, RootLookupFindsEitherNameOfATwoNamedClass) {
    Register();
    const std::pair<const char16_t *, const char16_t *> names[] = {
        {u"object", u"объект"},     {u"bool", u"логическое"},     {u"byte", u"байт"},
        {u"int", u"целочисленное"}, {u"double", u"вещественное"}, {u"string", u"строка"},
        {u"null", u"пусто"},        {u"Metatype", u"Metatype"},   {u"Exception", u"Exception"},
    };
    // Both spellings have to give the same class object, not two classes with equal contents, and
    // its Name stays the Russian one. Metatype and Exception repeat one name in both columns
    // because they have no second.
    for (const auto &[english, primary] : names) {
        KScriptNamed *byEnglish = FindInRoot(english);
        // Without this assertion a lookup that finds neither name would pass the next check, since
        // two null results compare equal.
        ASSERT_NE(byEnglish, nullptr);
        EXPECT_EQ(byEnglish, FindInRoot(primary));
        EXPECT_EQ(Text(byEnglish->Name), primary);
    }
    // Names are matched exactly: case counts, and single-named classes have no second name.
    EXPECT_EQ(FindInRoot(u"Object"), nullptr);
    EXPECT_EQ(FindInRoot(u"Int"), nullptr);
    // The pointer class exists under exactly this name but is a member of Internal, so a lookup in
    // Root does not reach it.
    EXPECT_EQ(FindInRoot(u"объект*"), nullptr);
}

// Each pass registers into an engine of its own, not the fixture's, so the names are made anew
// under each message language. The language is set before registration, which would expose a name
// that was chosen by language at that moment as well as one chosen later in GetText.
TEST_F(BuiltinsTest, BuiltinClassesAreNamedByTheirRussianNameInBothLanguages) {
    for (int language : {0, 1}) {
        KScriptEngine fresh;
        KCompletionState completion;
        fresh.Completion = &completion;
        fresh.Diagnostics = &messages;
        // The namespaces have to exist before registration, because the call below passes
        // RootNamespace as the place for the classes. The operator table is also made first, as
        // registration adds operators to the classes.
        CreateRootNamespaces(fresh);
        MakeOperatorTable(fresh);
        MessageLanguage = language;
        RegisterBuiltinClasses(&fresh, fresh.RootNamespace.get());
        EXPECT_EQ(Text(fresh.ClassBool->GetText()), u"логическое");
        EXPECT_EQ(Text(fresh.ClassNull->GetText()), u"пусто");
        EXPECT_EQ(Text(fresh.ClassByte->PointerClass->GetText()), u"байт*");
        EXPECT_EQ(fresh.ClassObject->Serial, 0);  // every registration starts the serials again
    }
}

// The three objects lie one after another, each 12 bytes long like the ValueSize of its class:
// they start at 0, 12 and 24 and end at 36. Size and fill position both stand at that end, so the
// area has no gap behind them.
TEST_F(BuiltinsTest, PrebuiltObjectsLeadTheObjectsArea) {
    Register();
    EXPECT_EQ(engine.ExceptionForBreakObj, 0);
    EXPECT_EQ(engine.ExceptionForContinueObj, 12);
    EXPECT_EQ(engine.ExceptionReturnObj, 24);
    EXPECT_EQ(engine.ObjsSize, 36);
    EXPECT_EQ(engine.ObjsFillPosition, 36);
}

// The order of the rows matters beyond this test. The layout test gives each of the thirteen
// fields a fixed offset by its index, so a field moved here would land at another field's place.
TEST_F(BuiltinsTest, MetatypeHasThirteenPrivateFieldsInRowOrder) {
    Register();
    const std::pair<const char16_t *, const char16_t *> expected[] = {
        {u"_Type", u"целочисленное"},
        {u"_SizeInAssembly", u"целочисленное"},
        {u"_DeltaToObjectHeader", u"целочисленное"},
        {u"_SizeInMemory", u"целочисленное"},
        {u"_SizeInStack", u"целочисленное"},
        {u"_IsStruct", u"логическое"},
        {u"_IsRequiredReferenceManagement", u"логическое"},
        {u"_AssemblyDeltaToParentMetatype", u"целочисленное"},
        {u"_AssemblyDeltaToRealMetatype", u"целочисленное"},
        {u"_AssemblyDeltaToDescribeOfType", u"целочисленное"},
        {u"_IsAggregatedMetatype", u"логическое"},
        {u"_IsLastMetatype", u"логическое"},
        {u"_MethodsQuantity", u"целочисленное"},
    };
    const KScriptClass &metatype = *engine.ClassMetatype;
    // The count is asserted first because the loop runs over the class's fields and uses the same
    // index in the expected table.
    ASSERT_EQ(metatype.Fields.Count(), int(std::size(expected)));
    for (int i = 0; i < metatype.Fields.Count(); ++i) {
        const KScriptClass::KField &field = metatype.Fields[i];
        EXPECT_EQ(Text(*field.Declaration->Name), expected[i].first);
        EXPECT_EQ(ClassName(field.Declaration->Type), expected[i].second);
        EXPECT_EQ(field.DeclaringClass(), &metatype);
        EXPECT_EQ(field.Declaration->NameOwner, &metatype);
        EXPECT_EQ(field.Access, KScriptClass::AccessPrivate);
        // Flags are compared as a whole: every field has one of the value types int and bool and
        // carries FieldByValue already after registration, before any layout has run.
        EXPECT_EQ(field.Flags, KScriptClass::FieldAccessible | KScriptClass::FieldByValue);
        EXPECT_EQ(field.Declaration->Initializer, nullptr);
        EXPECT_EQ(field.Declaration->Position->Begin.Source, -1);
    }
    EXPECT_EQ(metatype.StaticFields.Count(), 0);
}

// The lists are compared in order and in full, so a routine that is added, dropped or moved fails.
// A signature without a part after the parentheses returns nothing, as Move and Zeroize do, and
// one that starts with the parenthesis is a conversion without a name.
TEST_F(BuiltinsTest, StaticRoutinesOfEachClassInRegistrationOrder) {
    Register();
    EXPECT_EQ(StaticSignatures(*engine.ClassString),
              (Signatures{u"Create(байт*,байт*):строка", u"Create(байт*):строка", u"+(строка,строка):строка",
                          u"==(строка,строка):логическое", u"!=(строка,строка):логическое",
                          u"==(строка,пусто):логическое", u"!=(строка,пусто):логическое"}));
    // A comparison between string and null is listed under the class of its left operand. String
    // holds (строка,пусто), and null holds the mirrored (пусто,строка), so either order of writing
    // has its own routine.
    EXPECT_EQ(StaticSignatures(*engine.ClassNull),
              (Signatures{u"==(пусто,строка):логическое", u"!=(пусто,строка):логическое"}));
    EXPECT_EQ(StaticSignatures(*engine.ClassMemory),
              (Signatures{u"Allocate(объект*,целочисленное):объект*", u"Move(объект*,объект*,целочисленное)",
                          u"Delete(объект*):объект*", u"Zeroize(объект*,целочисленное)"}));
    EXPECT_EQ(StaticSignatures(*engine.ClassObject),
              (Signatures{u"metatype(объект):Metatype", u"is(объект,Metatype):логическое",
                          u"==(объект,объект):логическое", u"!=(объект,объект):логическое",
                          u"==(объект,пусто):логическое", u"!=(объект,пусто):логическое"}));
    EXPECT_EQ(StaticSignatures(*engine.ClassBool),
              (Signatures{u"!(логическое):логическое", u"==(логическое,логическое):логическое",
                          u"!=(логическое,логическое):логическое", u"&&(логическое,логическое):логическое",
                          u"||(логическое,логическое):логическое"}));
    // byte: comparisons with byte and its conversions, no arithmetic.
    EXPECT_EQ(StaticSignatures(*engine.ClassByte),
              (Signatures{u"(байт):целочисленное", u"(байт):строка", u"==(байт,байт):логическое",
                          u"!=(байт,байт):логическое", u"<=(байт,байт):логическое", u">=(байт,байт):логическое",
                          u"<(байт,байт):логическое", u">(байт,байт):логическое"}));
    for (const KScriptClass *type : {engine.ClassMetatype, engine.ClassException})
        EXPECT_EQ(type->StaticRoutines.Count(), 0);
    // A completed class compares identities: with itself and with null.
    EXPECT_EQ(StaticSignatures(*engine.ClassExceptionForBreak),
              (Signatures{u"==(ExceptionForBreak,ExceptionForBreak):логическое",
                          u"!=(ExceptionForBreak,ExceptionForBreak):логическое",
                          u"==(ExceptionForBreak,пусто):логическое", u"!=(ExceptionForBreak,пусто):логическое"}));
}

TEST_F(BuiltinsTest, IntAndDoubleArithmetic) {
    Register();
    const Signatures intRoutines = StaticSignatures(*engine.ClassInt);
    const Signatures doubleRoutines = StaticSignatures(*engine.ClassDouble);
    // int: 3 conversions, 4 one-operand, 6 arithmetic, 11 comparisons, 2 divisions, 1 late "==";
    // double: 2 conversions, 4 one-operand, 6 arithmetic, 10 comparisons, 2 divisions, 2 late "==".
    EXPECT_EQ(intRoutines.size(), 27u);
    EXPECT_EQ(doubleRoutines.size(), 26u);
    // The search compares whole signatures including the result type. A routine with the right
    // operands but another result therefore counts as absent.
    auto has = [](const Signatures &list, const std::u16string &signature) {
        return std::find(list.begin(), list.end(), signature) != list.end();
    };
    // Division of two ints gives a double, while their difference stays an int. A mixed pair gives
    // a double in either order, and its routine is listed under the class of the left operand.
    EXPECT_TRUE(has(intRoutines, u"/(целочисленное,целочисленное):вещественное"));
    EXPECT_TRUE(has(intRoutines, u"-(целочисленное,целочисленное):целочисленное"));
    EXPECT_TRUE(has(intRoutines, u"-(целочисленное,вещественное):вещественное"));
    EXPECT_TRUE(has(doubleRoutines, u"-(вещественное,целочисленное):вещественное"));
    EXPECT_TRUE(has(intRoutines, u"(целочисленное):вещественное"));
    EXPECT_TRUE(has(doubleRoutines, u"(вещественное):целочисленное"));
    // The late "==" rows stand behind the divisions.
    EXPECT_EQ(intRoutines.back(), u"==(целочисленное,вещественное):логическое");
    EXPECT_EQ(doubleRoutines.back(), u"==(вещественное,вещественное):логическое");
}

}  // namespace
