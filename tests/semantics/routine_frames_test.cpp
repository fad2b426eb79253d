// Routine frames on hand-built classes: parameters below the call linkage, each in the bytes its
// caller pushes; locals from 0 with their gaps; what a class lays out and what it leaves alone.
#include "HandBuiltClasses.h"
#include "semantics/RoutineFrames.h"

namespace {

using R = KScriptObjRoutine;
using V = std::vector<int>;
// A parameter with either modifier takes 4 bytes in the frame whatever its type: the ref double
// below moves the next offset by 4, not 8.
constexpr int Ref = KScriptLocalVars::ModifierRef;
constexpr int Out = KScriptLocalVars::ModifierOut;

// Supplies the types whose frame sizes differ: a Box value takes 4 bytes as a class reference,
// while Six and Twelve are structs that take their full 6 and 12 bytes when passed or stored by
// value.
class RoutineFrames : public HandBuiltClassesTest {
protected:
    void SetUp() override {
        HandBuiltClassesTest::SetUp();
        box = Class(u"Box");
        Inherit(box);
        box->Flags |= KScriptClass::FlagPass1Done;
        six = Struct(u"Six", 6);
        twelve = Struct(u"Twelve", 12);
    }

    // Writes the offsets into the routine itself and hands back the same pointer, so a layout can
    // stand inside an expectation and later checks can read the routine again.
    R *Laid(R *routine) {
        LayoutRoutineFrame(&engine, routine);
        return routine;
    }

    KScriptClass *box = nullptr;
    KScriptClass *six = nullptr;
    KScriptClass *twelve = nullptr;
};

// The last parameter ends at -8, so the first offset is -8 minus the area. For P, this takes 4
// bytes, the byte 2, the int 4 and the double 8, which makes 18: the offsets start at -26 and go
// on with -22, -20 and -16. The struct rows show that this takes 4 bytes even where the struct
// itself has 6 or 12.
TEST_F(RoutineFrames, ParametersLieBelowTheLinkageInTheBytesTheirCallerPushes) {
    KScriptClass *const byte = engine.ClassByte;
    KScriptClass *const integer = engine.ClassInt;
    KScriptClass *const real = engine.ClassDouble;
    const struct {
        const char *Name;
        R *Routine;
        V Offsets;  // in list order: result, this, then the declared parameters
        int Area;
    } cases[] = {
        {"int F(int a, int b)",
         Method(box, u"F", R::DeclarePlain, integer, {{u"a", integer}, {u"b", integer}}),
         {-24, -20, -16, -12},
         16},
        {"P(byte a, int b, double c)",
         Method(box, u"P", R::DeclarePlain, nullptr, {{u"a", byte}, {u"b", integer}, {u"c", real}}),
         {-26, -22, -20, -16},
         18},
        {"static Q(byte a, byte b)",
         Method(box, u"Q", R::DeclareStatic, nullptr, {{u"a", byte}, {u"b", byte}}),
         {-12, -10},
         4},
        {"static Q(ref double d, Six s)",
         Method(box, u"Q", R::DeclareStatic, nullptr, {{u"d", real, Ref}, {u"s", six}}),
         {-18, -14},
         10},
        {"static S(out Six s, ref Twelve t, double d)",
         Method(box, u"S", R::DeclareStatic, nullptr, {{u"s", six, Out}, {u"t", twelve, Ref}, {u"d", real}}),
         {-24, -20, -16},
         16},
        {"Twelve.R()", Method(twelve, u"R", R::DeclarePlain, nullptr), {-12}, 4},
        {"Six.V(Six s)", Method(six, u"V", R::DeclarePlain, nullptr, {{u"s", six}}), {-18, -14}, 10},
        {"Box Box.Me()", Method(box, u"Me", R::DeclarePlain, box), {-16, -12}, 8},
        {"static Nothing()", Method(box, u"Nothing", R::DeclareStatic, nullptr), {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // This line does the layout; the area check after it reads what was stored here, so the
        // two cannot change places.
        EXPECT_EQ(ParameterOffsets(*Laid(c.Routine)), c.Offsets);
        EXPECT_EQ(ParameterAreaSize(*c.Routine), c.Area);
    }
}

// A byte takes 2 bytes. Before a wider local, the gap fills up the size of the local just before
// it to a multiple of four, not the offset: in "byte a; byte b; int c", b lies at 2 and ends at 4,
// yet c starts at 6. After Six, which ends at 6, the int starts at 8. No gap follows the last
// local, so a lone byte gives an area of 2.
TEST_F(RoutineFrames, LocalsFollowInOrderWithGapsExceptBeforeAByte) {
    KScriptClass *const byte = engine.ClassByte;
    KScriptClass *const integer = engine.ClassInt;
    const struct {
        const char *Name;
        std::initializer_list<KParam> Locals;
        V Offsets;
        int Area;
    } cases[] = {
        {"byte a; byte b; int c", {{u"a", byte}, {u"b", byte}, {u"c", integer}}, {0, 2, 6}, 10},
        {"byte a; int b", {{u"a", byte}, {u"b", integer}}, {0, 4}, 8},
        {"int a; byte b; byte c; double d; byte e",
         {{u"a", integer}, {u"b", byte}, {u"c", byte}, {u"d", engine.ClassDouble}, {u"e", byte}},
         {0, 4, 6, 10, 18},
         20},
        {"Six s; int x", {{u"s", six}, {u"x", integer}}, {0, 8}, 12},
        {"Box b; string s; bool f", {{u"b", box}, {u"s", engine.ClassString}, {u"f", engine.ClassBool}}, {0, 4, 8}, 12},
        {"byte only", {{u"a", byte}}, {0}, 2},
        {"none", {}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets a new routine, so locals of earlier rows cannot add up, and it has no
        // parameters that could matter.
        R *routine = Method(box, u"L", R::DeclareStatic, nullptr);
        Locals(routine, c.Locals);
        EXPECT_EQ(LocalOffsets(*Laid(routine)), c.Offsets);
        EXPECT_EQ(LocalsAreaSize(*routine), c.Area);
    }
}

// Offsets are 32-bit: a frame that leaves them is refused at its routine, never wrapped.
TEST_F(RoutineFrames, AFrameBeyondThirtyTwoBitsIsReportedAtItsRoutine) {
    // Two of these make 0x80000000 bytes, one more than the largest signed 32-bit value; one of
    // them still fits.
    KScriptClass *huge = Struct(u"Huge", 0x40000000);
    R *parameters = Method(box, u"P", R::DeclareStatic, nullptr, {{u"a", huge}, {u"b", huge}}, 1, 3);
    R *locals = Method(box, u"L", R::DeclareStatic, nullptr, {}, 1, 4);
    Locals(locals, {{u"a", huge}, {u"b", huge}});
    // The largest case here that must pass: one huge value and a Six, both as parameters and as
    // locals.
    R *fits = Method(box, u"F", R::DeclareStatic, nullptr, {{u"a", huge}, {u"b", six}}, 1, 5);
    Locals(fits, {{u"a", huge}, {u"b", six}});
    for (R *routine : {parameters, locals}) {
        // Clearing in each round leaves only the message of the last routine, L, for the check
        // after the loop; for P the exception alone is checked.
        messages.Clear();
        EXPECT_THROW(LayoutRoutineFrame(&engine, routine), KScriptParseError);
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{"error (4, 20): Размер параметров или локальных переменных "
                                                   "метода 'Box.L()' слишком велик"});
    LayoutRoutineFrame(&engine, fits);
    // The area is 0x40000000 + 6, and 8 more bytes of linkage put the first parameter at
    // -0x40000000 - 14. The Six takes the last 6 bytes, from -14 to -8.
    EXPECT_EQ(ParameterOffsets(*fits), V({-0x40000000 - 14, -14}));
    EXPECT_EQ(LocalsAreaSize(*fits), 0x40000000 + 6);
}

// A class lays out what it declares itself: accessors, routines, virtual and static routines and
// its destructor; what it inherits keeps the offsets its declaring class gave it.
TEST_F(RoutineFrames, AClassLaysOutOnlyItsOwnRoutines) {
    // No layout in this test can yield 99: parameter offsets are negative and the only local lies
    // at 0. A value still at 99 was therefore not touched.
    constexpr int Unset = 99;
    KScriptClass *const integer = engine.ClassInt;
    R *inherited = Method(box, u"Old", R::DeclareVirtual, nullptr, {{u"a", integer}});
    KScriptClass *derived = Class(u"Derived", {box});
    R *plain = Method(derived, u"Plain", R::DeclarePlain, nullptr, {{u"a", integer}});
    R *virtualOne = Method(derived, u"Virtual", R::DeclareVirtual, integer);
    R *overriding = Method(derived, u"Old", R::DeclareOverride, nullptr, {{u"a", integer}});
    R *staticOne = Method(derived, u"Static", R::DeclareStatic, nullptr, {{u"a", engine.ClassByte}});
    // The accessors are made last on purpose: the cut below drops the final two entries of
    // Routines, so a plain routine made in between would be lost in place of one of them.
    R *read = Method(derived, u"get", R::DeclarePlain, integer);
    R *write = Method(derived, u"set", R::DeclarePlain, nullptr, {{u"value", integer}});
    derived->Routines.SetCount(derived->Routines.Count() - 2);  // accessors are no routines of the class
    KScriptClass::KProperty property;
    property.Declaration->DeclaringClass = derived;
    property.Declaration->Read = read;
    property.Declaration->Write = write;
    derived->Properties.Add(property);
    KScriptClass::KIndexer indexer;
    indexer.DeclaringClass = derived;
    indexer.Read = Method(derived, u"item", R::DeclarePlain, integer, {{u"i", integer}});
    // The indexer's accessor was the latest one added, so removing one entry takes out just that
    // one.
    derived->Routines.SetCount(derived->Routines.Count() - 1);
    derived->Indexers.Add(indexer);
    Inherit(derived);
    Locals(plain, {{u"x", integer}});
    // Overwrites every parameter offset, so the values expected below can only come from
    // LayoutClassFrames.
    for (R *routine : {inherited, plain, virtualOne, overriding, staticOne, read, write, indexer.Read})
        for (int i = 0; i < routine->Count(); ++i) routine->At(i).FrameOffset = Unset;
    plain->Locals.At(0).FrameOffset = Unset;

    LayoutClassFrames(&engine, derived);
    // Both entries, this and a, stay untouched although derived overrides Old; the override is a
    // routine of its own and is laid out.
    EXPECT_EQ(ParameterOffsets(*inherited), V({Unset, Unset}));
    EXPECT_EQ(ParameterOffsets(*plain), V({-16, -12}));
    EXPECT_EQ(LocalOffsets(*plain), V({0}));
    EXPECT_EQ(ParameterOffsets(*virtualOne), V({-16, -12}));
    EXPECT_EQ(ParameterOffsets(*overriding), V({-16, -12}));
    // A static routine has no this, so the single byte takes 2 bytes right below the linkage: -8 -
    // 2 = -10.
    EXPECT_EQ(ParameterOffsets(*staticOne), V({-10}));
    EXPECT_EQ(ParameterOffsets(*read), V({-16, -12}));
    EXPECT_EQ(ParameterOffsets(*write), V({-16, -12}));
    // Result, this and the index take 4 bytes each, so the first lies at -8 - 12 = -20.
    EXPECT_EQ(ParameterOffsets(*indexer.Read), V({-20, -16, -12}));
}

}  // namespace
