// Run-time strings: the makers, and the making, comparing, joining and appending behind the
// string instructions.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "InstructionHarness.h"
#include "RunHarness.h"
#include "core/Kexceptions.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/Heap.h"
#include "vm/RuntimeStrings.h"

namespace {

// Checks run-time strings at three levels: the functions that make, compare, join and append them,
// the instructions built on those functions, and whole programs run from an image. Strings live in
// the cage and are handled by 32-bit address, so each fixture starts from a fresh cage and makes
// its class rows there before any string. The helpers then read a string's count, class, units and
// closing NUL straight from that memory. Much of the checking concerns ownership: whether a result
// is a new object or an operand, and what happens to the operands' counts.
std::u16string Text(uint32_t s) {
    std::u16string text(RTStringLength(s), u'\0');
    std::memcpy(text.data(), RTStringUnits(s), 2 * text.size());
    return text;
}

// A string made by an instruction: count 1, the text, then a NUL unit.
void ExpectString(uint32_t s, const std::u16string &text) {
    // A failed ASSERT leaves only this helper, before the null address is read; the calling test
    // goes on.
    ASSERT_NE(s, 0u);
    EXPECT_EQ(RTStringCount(s), 1);
    EXPECT_EQ(Text(s), text);
    EXPECT_EQ(ReadU16(RTStringUnits(s) + 2 * text.size()), 0);
}

// The pointer is valid only while text lives; a temporary argument lasts until the end of the
// calling expression, which is enough for a maker that copies.
const uint8_t *Units(const std::u16string &text) { return reinterpret_cast<const uint8_t *>(text.data()); }

class RuntimeStrings : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting comes first, because class rows made before it would be lost with the old
        // heap.
        ASSERT_TRUE(KCage::Reset());
        stringClass = MakeClassRow();
        otherClass = MakeClassRow();
    }
    void TearDown() override { KCage::Reset(); }

    // A class row in the heap whose objects are whole objects (DeltaToWholeHeader 4).
    static uint32_t MakeClassRow() {
        // Rows are addressed by a point inside them, not by their start, so the returned value is
        // not what the heap knows as the block.
        const uint32_t row = KCage::Heap().Allocate(kRttiRowSize);
        const uint32_t classPointer = row + kRttiClassPointerInRow;
        WriteU32(KCage::Host(classPointer) + kRttiDeltaToWholeHeader, 4);
        return classPointer;
    }

    // A class of 0 stands for stringClass. The length is passed separately, so text may contain
    // zero units.
    uint32_t Make(const std::u16string &text, uint32_t cls = 0) {
        return NewRTString(cls ? cls : stringClass, Units(text), text.size());
    }

    // Checks the whole layout of a string made here: count 1, header, length, units, NUL.
    void ExpectFresh(uint32_t s, const std::u16string &text, uint32_t cls = 0) {
        ASSERT_NE(s, 0u);
        const uint8_t *p = KCage::Host(s);
        EXPECT_EQ(RTStringCount(s), 1);
        // The object's header word must equal the 4 that MakeClassRow put in the row, which marks
        // a whole object.
        EXPECT_EQ(ReadU32(p + kObjHeaderWord), 4u);
        EXPECT_EQ(ObjectClassPointer(s), cls ? cls : stringClass);
        EXPECT_EQ(Text(s), text);
        EXPECT_EQ(ReadU16(p + kStrChars + 2 * text.size()), 0);
        // The heap knows blocks by their start, so the distance from block to object is taken off
        // first.
        EXPECT_TRUE(KCage::Heap().IsLive(s - kBlockToObject));
        EXPECT_GE(KCage::Heap().Capacity(s - kBlockToObject), StringBlockSize(text.size()));
    }

    uint32_t stringClass = 0;
    uint32_t otherClass = 0;
};

// ---- Makers ----

TEST_F(RuntimeStrings, MakersFormatIntsAndDoublesAndCopyText) {
    ExpectFresh(NewRTStringFromInt(stringClass, -12), u"-12");
    // The lowest int has no positive counterpart in 32 bits, so formatting by negating first would
    // go wrong here.
    ExpectFresh(NewRTStringFromInt(stringClass, INT32_MIN), u"-2147483648");
    // The expected texts keep six significant digits and drop trailing zeros: 100000 still fits,
    // while 1e6 needs seven digits and turns to the exponent form.
    const struct {
        double value;
        const char16_t *text;
    } doubles[] = {
        {0.1, u"0.1"},       {3.5, u"3.5"},        {100000.0, u"100000"},
        {1e6, u"1e+06"},     {1e100, u"1e+100"},   {-1.0 / 3, u"-0.333333"},
        {0.0001, u"0.0001"}, {1.5e-5, u"1.5e-05"},
    };
    for (const auto &d : doubles) ExpectFresh(NewRTStringFromDouble(stringClass, d.value), d.text);

    KScriptEnvironment environment;
    // NewRTStringFromText gets no class argument and takes it from the environment, so this must
    // be set before the call.
    environment.StringClass = stringClass;
    ExpectFresh(NewRTStringFromText(environment, u""), u"");
    ExpectFresh(NewRTStringFromText(environment, u"Жук"), u"Жук");
}

TEST_F(RuntimeStrings, DoublesIgnoreTheProcessLocale) {
    // Copied into a std::string, because a later setlocale call may overwrite the text its result
    // points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    const bool russian = std::setlocale(LC_ALL, "") != nullptr;
    char printed[16];
    // A control: plain snprintf shows whether the process locale really changes the decimal point
    // while the string is made.
    std::snprintf(printed, sizeof printed, "%lg", 0.1);
    const uint32_t s = NewRTStringFromDouble(stringClass, 0.1);
    // The locale is put back before any check, so a failure or the skip below cannot leave it set
    // for other tests.
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LC_ALL");
    ExpectFresh(s, u"0.1");
    // The string has already been checked by now; only the control is skipped when the locale is
    // missing.
    if (!russian) GTEST_SKIP() << "the locale ru_RU.UTF-8 is not installed";
    EXPECT_STREQ(printed, "0,1");  // the locale was in force
}

// ---- Strings from memory ----

TEST_F(RuntimeStrings, TextFromMemoryStopsAtTheFirstZeroUnitAtAnyAlignment) {
    const uint32_t block = KCage::Heap().Allocate(32);
    const std::u16string text = u"Жx";
    // Two units take 4 bytes, from block + 1 to block + 4, so the ending zero unit starts at block
    // + 5. The second call begins right there and gives an empty string.
    std::memcpy(KCage::Host(block + 1), text.data(), 2 * text.size());  // odd address, zero after
    ExpectFresh(NewRTStringFromMemory(stringClass, block + 1), u"Жx");
    ExpectFresh(NewRTStringFromMemory(stringClass, block + 5), u"");
}

TEST_F(RuntimeStrings, RangesCountWholeUnitsAndAnEndBeforeTheBeginGivesEmpty) {
    const uint32_t block = KCage::Heap().Allocate(32);
    std::memcpy(KCage::Host(block), u"abcd", 8);
    const int32_t begin = static_cast<int32_t>(block);
    // Lengths are in bytes and round down to whole units: 3 bytes hold one unit, 8 bytes four. A
    // negative length gives an empty string, not a huge unsigned size.
    const struct {
        int32_t end;
        const char16_t *text;
    } cases[] = {{begin, u""}, {begin + 3, u"a"}, {begin + 8, u"abcd"}, {begin - 2, u""}, {begin - 1000, u""}};
    for (const auto &c : cases) ExpectFresh(NewRTStringFromRange(stringClass, begin, c.end), c.text);
}

TEST_F(RuntimeStrings, ImpossibleSizesAreOutOfMemoryBeforeAnythingIsRead) {
    EXPECT_THROW(NewRTStringFromRange(stringClass, kCageNullGuardSize, INT32_MAX), KRuntimeError);
    const uint32_t ab = Make(u"ab");
    const uint32_t huge = Make(u"cd");
    // Only the length field is forged. 2 + 0xFFFFFFF0 units need about 8 GiB, so the size must be
    // refused before the units are copied.
    WriteU32(KCage::Host(huge) + kStrLength, 0xFFFFFFF0u);
    EXPECT_THROW(RTStringConcat(ab, huge), KRuntimeError);
    KScriptEnvironment environment;
    EXPECT_THROW(RTStringAppend(environment, ab, huge), KRuntimeError);
    // A refused append must leave the left string as it was.
    EXPECT_EQ(Text(ab), u"ab");
    try {
        // The null source would crash if it were read, so this also shows that the size is checked
        // first.
        NewRTString(stringClass, nullptr, uint64_t{1} << 40);
        FAIL();
    } catch (const KRuntimeError &e) {
        EXPECT_EQ(std::u16string(e.Message().c_str()), u"Недостаточно оперативной памяти");
    }
}

TEST_F(RuntimeStrings, ARangeReachingPastTheMachinesMemoryIsAnInternalError) {
    // As an unsigned address this is 0xFFFFF000, or 4294963200. Adding 0x20000 bytes passes 2^32,
    // though as signed numbers begin and end are still in order.
    const int32_t begin = -0x1000;  // 4 KiB below 2^32: 128 KiB from there leave the cage
    try {
        NewRTStringFromRange(stringClass, begin, begin + 0x20000);
        FAIL() << "accepted";
    } catch (const KRuntimeError &) {
        // A failed allocation would arrive as KRuntimeError; this handler comes first so that such
        // an error cannot pass for the internal one checked below.
        FAIL() << "not an out-of-memory error";
    } catch (const KException &e) {
        EXPECT_EQ(std::u16string(e.Message().c_str()),
                  u"Memory block outside the machine's memory: address=4294963200, length=131072");
    }
    // One byte is less than a unit, so the length is 0 and the same address causes no error.
    ExpectFresh(NewRTStringFromRange(stringClass, begin, begin + 1), u"");  // nothing is read
}

// ---- Equality and concatenation ----

TEST_F(RuntimeStrings, EqualityComparesUnitsUpToTheFirstZeroAndTellsNullFromEmpty) {
    const uint32_t empty = Make(u"");
    const uint32_t ab = Make(u"ab");
    // The class plays no part: "ab" of otherClass equals "ab" of stringClass. The last pair is
    // made with an explicit length of 4 and differs only after its zero unit, so it counts as
    // equal.
    const struct {
        uint32_t left, right;
        bool equal;
    } cases[] = {
        {empty, 0, false},
        {0, empty, false},
        {0, 0, true},
        {ab, ab, true},
        {ab, Make(u"ab", otherClass), true},
        {ab, Make(u"abc"), false},
        {ab, Make(u"aB"), false},
        {empty, Make(u""), true},
        {Make(std::u16string(u"ab\0x", 4)), Make(std::u16string(u"ab\0y", 4)), true},
    };
    for (const auto &c : cases) EXPECT_EQ(RTStringsEqual(c.left, c.right), c.equal) << c.left << " " << c.right;
}

TEST_F(RuntimeStrings, ConcatenationAlwaysMakesANewStringOfTheFirstOperandsClass) {
    const uint32_t ab = Make(u"ab", otherClass);
    const uint32_t cd = Make(u"cd");
    const uint32_t both = RTStringConcat(ab, cd);
    ExpectFresh(both, u"abcd", otherClass);
    // A null operand adds no text, yet the result is still a copy; returning ab itself would give
    // one object two owners without a second count.
    const uint32_t left = RTStringConcat(ab, 0);
    ExpectFresh(left, u"ab", otherClass);
    EXPECT_NE(left, ab);
    // With no left string, the class comes from the right one.
    const uint32_t right = RTStringConcat(0, cd);
    ExpectFresh(right, u"cd");
    EXPECT_NE(right, cd);
    EXPECT_EQ(RTStringConcat(0, 0), 0u);
    // Joining only reads its operands, so their counts stay at 1.
    EXPECT_EQ(RTStringCount(ab), 1);
    EXPECT_EQ(RTStringCount(cd), 1);
}

// ---- Append ----

class RuntimeStringAppend : public RuntimeStrings {
protected:
    // The base SetUp resets the cage, so the machine can be built only after it; built earlier,
    // its stack would lie in discarded memory.
    void SetUp() override {
        RuntimeStrings::SetUp();
        machine.emplace();  // its stack goes into the fresh cage
    }
    void TearDown() override {
        // The reverse order of SetUp: the machine goes while the cage that holds its stack still
        // stands.
        machine.reset();
        RuntimeStrings::TearDown();
    }
    KScriptEnvironment &Environment() { return *machine; }
    // Optional, so that its construction can wait for SetUp instead of happening with the fixture.
    std::optional<KScriptEnvironment> machine;
};

TEST_F(RuntimeStringAppend, ASoleStringGrowsInPlaceAndKeepsOneObject) {
    const uint32_t v = Make(u"ab");
    const uint32_t r = Make(u"cde");
    // Counted after both operands exist, so that any change comes from the append alone.
    const uint32_t live = KCage::Heap().Stats().liveBlocks;
    const uint32_t s = RTStringAppend(Environment(), v, r);
    ExpectFresh(s, u"abcde");
    EXPECT_EQ(KCage::Heap().Stats().liveBlocks, live);  // v's block was resized, not copied
    EXPECT_EQ(RTStringCount(r), 1);

    // Growing far enough to move the block keeps the class link right for the new address.
    const uint32_t big = Make(std::u16string(600, u'x'));
    // 5 + 600 units need 1210 bytes for the text alone. The class link is stored relative to the
    // object's address, so a moved block needs a new link, and s must not be used after this call.
    const uint32_t moved = RTStringAppend(Environment(), s, big);
    ExpectFresh(moved, u"abcde" + std::u16string(600, u'x'));
    // The one extra block is big; the grown string still accounts for a single block.
    EXPECT_EQ(KCage::Heap().Stats().liveBlocks, live + 1);
}

TEST_F(RuntimeStringAppend, ASharedStringIsReplacedAndLosesTheSlotsCount) {
    const uint32_t v = Make(u"ab");
    // Stands for a second holder. The append must not change text that holder sees, so it makes a
    // new string and takes only the slot's count from v: 2 - 1 = 1.
    SetRTStringCount(v, 2);
    const uint32_t s = RTStringAppend(Environment(), v, Make(u"cd"));
    EXPECT_NE(s, v);
    ExpectFresh(s, u"abcd");
    EXPECT_EQ(RTStringCount(v), 1);
    EXPECT_EQ(Text(v), u"ab");
}

TEST_F(RuntimeStringAppend, ARightCountAtIntMaxWrapsAsEveryCount) {
    const uint32_t r = Make(u"cd");
    SetRTStringCount(r, INT32_MAX);  // a program may write any count
    // A null left side takes r itself and adds a count to it; INT32_MAX + 1 wraps to 0x80000000,
    // read as unsigned below.
    EXPECT_EQ(RTStringAppend(Environment(), 0, r), r);
    EXPECT_EQ(ReadU32(RTStringCountHost(r)), 0x80000000u);
}

TEST_F(RuntimeStringAppend, NullsTakeTheRightStringOrChangeNothing) {
    const uint32_t r = Make(u"cd");
    // No text is copied: the slot now refers to r as well, so its count goes from 1 to 2.
    EXPECT_EQ(RTStringAppend(Environment(), 0, r), r);
    EXPECT_EQ(RTStringCount(r), 2);
    // Appending null leaves both the string and its count alone, even though r is shared at this
    // point.
    EXPECT_EQ(RTStringAppend(Environment(), r, 0), r);
    EXPECT_EQ(RTStringCount(r), 2);
    EXPECT_EQ(RTStringAppend(Environment(), 0, 0), 0u);
}

TEST_F(RuntimeStringAppend, AStringAppendedToItselfReadsItsOwnUnits) {
    const uint32_t v = Make(std::u16string(300, u'q'));
    // With a count of 1 the string grows in place although it is also the right operand. If the
    // block moves, the old address no longer holds the units to append.
    const uint32_t s = RTStringAppend(Environment(), v, v);
    ExpectFresh(s, std::u16string(600, u'q'));
}

TEST_F(RuntimeStringAppend, ALiteralOfTheImageIsCopiedNotGrown) {
    Environment().Image = KCage::PlaceBlock(256);
    Environment().ImageSize = 256;
    // The literal has to lie inside the image range set above, because that is how the append
    // tells it from a heap string.
    const uint32_t literal = Environment().Image + 16 + kBlockToObject;
    uint8_t *p = KCage::Host(literal);
    // A count of 1 looks like a sole owner, so here only the place of the string can force a copy.
    WriteI32(p + kObjRefCount, 1);
    WriteU32(p + kObjHeaderWord, 4);
    // The link is the class pointer's distance from the object, not an absolute address.
    WriteU32(p + kObjClassLink, stringClass - literal);
    WriteU32(p + kStrLength, 2);
    // 6 bytes are two units and their NUL.
    std::memcpy(p + kStrChars, u"ab", 6);

    const uint32_t s = RTStringAppend(Environment(), literal, Make(u"cd"));
    ExpectFresh(s, u"abcd");
    EXPECT_EQ(Text(literal), u"ab");
    // Unlike a shared heap string, a replaced literal does not lose a count.
    EXPECT_EQ(RTStringCount(literal), 1);
}

TEST_F(RuntimeStringAppend, AStringOutsideTheHeapAndTheImageIsAnInternalError) {
    const uint32_t place = KCage::PlaceBlock(64);
    // The address belongs to neither the heap nor an image. With its count of 1 the append tries
    // to grow it in place, and the heap's refusal becomes the error.
    const uint32_t stray = place + 8;
    uint8_t *p = KCage::Host(stray);
    WriteI32(p + kObjRefCount, 1);
    WriteU32(p + kObjClassLink, stringClass - stray);
    try {
        RTStringAppend(Environment(), stray, Make(u"cd"));
        FAIL();
    } catch (const KRuntimeError &) {
        FAIL() << "not an out-of-memory error";
    } catch (const KException &e) {
        EXPECT_EQ(std::u16string(e.Message().c_str()),
                  std::u16string(u"String append: ") + HeapResultText(KHeapResult::kNotLiveBlock));
    }
}

// ---- The string instructions --------------------------------------------------------------

class StringOps : public ::testing::Test {
protected:
    StringOps() {
        const uint32_t row = KCage::Heap().Allocate(kRttiRowSize);
        stringClass = row + kRttiClassPointerInRow;
        WriteU32(KCage::Host(stringClass) + kRttiDeltaToWholeHeader, 4);
        // The cast instructions carry no class operand; the strings they make get the class set
        // here.
        h.Env().StringClass = stringClass;
    }
    uint32_t Make(const std::u16string &text) { return NewRTString(stringClass, Units(text), text.size()); }
    static KBytes Ref(uint32_t s) { return IntBytes(static_cast<int32_t>(s)); }

    // Runs the 1-byte instruction on a fresh stack: a 4-byte reserved result area, then the
    // operands. Checks that the operands stay and returns the result word.
    uint32_t Run(KVMOp op, const KBytes &operands) {
        h.ClearStack();
        // The result area is pushed first, so it takes the first 4 bytes of the returned stack and
        // the operands follow it.
        h.Push(Join({Reserved(4), operands}));
        // Execute returns how far IP moved, which is 1 for these instructions without operands in
        // the code.
        EXPECT_EQ(h.Execute(op), 1);
        const KBytes after = h.Stack();
        EXPECT_EQ(KBytes(after.begin() + 4, after.end()), operands) << VMOpInfo(op).Name;
        return ReadU32(after.data());
    }

    KInstructionHarness h;  // first: it resets the cage
    uint32_t stringClass = 0;
};

TEST_F(StringOps, StringsFromAUnitAnIntADoubleAndMemory) {
    const uint32_t unit = Run(KVMOp::SLChar_CastString_SLP, UnitBytes(0x0416));
    ExpectString(unit, u"Ж");
    EXPECT_EQ(Text(Run(KVMOp::SLChar_CastString_SLP, UnitBytes(0x0041))), u"A");
    ExpectString(Run(KVMOp::SLInt_CastString_SLP, IntBytes(-12)), u"-12");
    ExpectString(Run(KVMOp::SLDouble_CastString_SLP, DoubleBytes(0.1)), u"0.1");
    const uint32_t text = KCage::Heap().Allocate(16);
    std::memcpy(KCage::Host(text), u"hi", 6);
    ExpectString(Run(KVMOp::SLCharPtr_CastString_SLP, Ref(text)), u"hi");
    // 3 bytes hold one whole unit, so only "h" is taken.
    ExpectString(Run(KVMOp::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP, Join({Ref(text), Ref(text + 3)})), u"h");
}

TEST_F(StringOps, AnEmptyRangeGivesAnEmptyStringInAnEighteenByteBlock) {
    const uint32_t begin = KCage::Heap().Allocate(16);
    const uint32_t s = Run(KVMOp::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP, Join({Ref(begin), Ref(begin)}));
    ExpectString(s, u"");
    const uint32_t capacity = KCage::Heap().Capacity(s - kBlockToObject);
    // The heap may round a block up, so the capacity has to fall within one alignment step above
    // the exact size.
    EXPECT_GE(capacity, kStrEmptyBlockSize);
    EXPECT_LT(capacity, kStrEmptyBlockSize + kHeapAlignment);
}

TEST_F(StringOps, EqualityTellsAnEmptyStringFromNull) {
    const uint32_t empty = Make(u"");
    const struct {
        uint32_t left, right;
        uint32_t equal;
    } cases[] = {{empty, 0, 0}, {0, empty, 0}, {0, 0, 1}, {empty, Make(u""), 1}, {Make(u"ab"), Make(u"ac"), 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(Run(KVMOp::SLPStr_CompareE_SLStr_SLPP, Join({Ref(c.left), Ref(c.right)})), c.equal);
        // The two comparisons must be exact opposites in every case, nulls included.
        EXPECT_EQ(Run(KVMOp::SLPStr_CompareNE_SLStr_SLPP, Join({Ref(c.left), Ref(c.right)})), 1 - c.equal);
    }
}

TEST_F(StringOps, ConcatenationMakesAFreshStringAndTwoNullsWriteNothing) {
    const uint32_t ab = Make(u"ab");
    const uint32_t joined = Run(KVMOp::SLPString_Add_SLString_SLPP, Join({Ref(ab), Ref(0)}));
    ExpectString(joined, u"ab");
    EXPECT_NE(joined, ab);
    EXPECT_EQ(RTStringCount(ab), 1);
    ExpectString(Run(KVMOp::SLPString_Add_SLString_SLPP, Join({Ref(ab), Ref(Make(u"cd"))})), u"abcd");
    // Two nulls leave the result area untouched, so the filler bytes of Reserved are still there.
    EXPECT_EQ(Run(KVMOp::SLPString_Add_SLString_SLPP, Join({Ref(0), Ref(0)})), 0xEEEEEEEEu);
}

TEST_F(StringOps, AppendReplacesTheStringInTheSlotBelowTheRightOperand) {
    const struct {
        int32_t count;
        bool sameObject;
    } cases[] = {{1, true}, {2, false}};
    for (const auto &c : cases) {
        const uint32_t v = Make(u"ab");
        SetRTStringCount(v, c.count);
        const uint32_t r = Make(u"cde");
        h.ClearStack();
        // The left string's slot is also where the result goes; no separate result area is pushed
        // for the append.
        h.Push(Join({Ref(v), Ref(r)}));
        const uint32_t live = KCage::Heap().Stats().liveBlocks;
        EXPECT_EQ(h.Execute(KVMOp::SLPString_Append_SLString), 1);
        const KBytes after = h.Stack();
        ASSERT_EQ(after.size(), 8u);
        EXPECT_EQ(ReadU32(after.data() + 4), r);
        const uint32_t s = ReadU32(after.data());
        ExpectString(s, u"abcde");
        // With a count of 1 the slot keeps the same object; growing from 2 to 5 units is expected
        // to leave its address unchanged. With a count of 2 it gets a new one.
        EXPECT_EQ(s == v, c.sameObject);
        EXPECT_EQ(KCage::Heap().Stats().liveBlocks, c.sameObject ? live : live + 1);
        if (!c.sameObject) {
            EXPECT_EQ(RTStringCount(v), c.count - 1);  // the slot's reference moved to the new string
        }
    }
}

// ---- Through images ------------------------------------------------------------------------

class StringPrograms : public RunTest {
protected:
    // Runs a start procedure that leaves two strings on top of a bool area and compares them.
    void ExpectEqualStrings(KTestProgram &p) {
        p.b.Op(KVMOp::SLPStr_CompareE_SLStr_SLPP);
        // The stack must hold just the bool area and two references, 12 bytes in all, so the
        // comparison's answer is the lowest of the three words and becomes the program's result.
        EmitReturnWordBelowTop(p.b, 12, 12);
        const KRunOutcome outcome = RunImage(p.Build());
        EXPECT_EQ(outcome.Result, 1);
        EXPECT_EQ(outcome.Output, OkLine(1));
    }
};

TEST_F(StringPrograms, TheStringOfTheUnit0416IsZhe) {
    KTestProgram p;
    p.b.Op(KVMOp::PushInt).I32(-1);  // the bool area
    p.b.Op(KVMOp::PushInt).I32(-1);  // the string area
    p.b.Op(KVMOp::PushChar).U16(0x0416);
    p.b.Op(KVMOp::SLChar_CastString_SLP);
    // A pushed char takes 2 bytes, not 4; removing them leaves the new string on top as the left
    // operand of the comparison.
    p.b.Op(KVMOp::Remove).U32(2);
    p.b.Op(KVMOp::PushStringRef).Ref(p.b.String(u"Ж"));
    ExpectEqualStrings(p);
}

TEST_F(StringPrograms, ConcatenationAndAppendOfLiterals) {
    KTestProgram p;
    p.b.Op(KVMOp::PushInt).I32(-1);  // the bool area
    p.b.Op(KVMOp::PushInt).I32(-1);  // the result of the concatenation
    p.b.Op(KVMOp::PushStringRef).Ref(p.b.String(u"ab"));
    p.b.Op(KVMOp::PushStringRef).Ref(p.b.String(u"cd"));
    p.b.Op(KVMOp::SLPString_Add_SLString_SLPP);
    // Drops both literals, so the joined string becomes the slot that the append changes.
    p.b.Op(KVMOp::Remove).U32(8);
    p.b.Op(KVMOp::PushStringRef).Ref(p.b.String(u"!"));
    p.b.Op(KVMOp::SLPString_Append_SLString);  // "abcd" has count 1: it grows in place
    // Removes "!" and uncovers the grown string, so the stack is again the bool area and one
    // string before the expected literal is pushed.
    p.b.Op(KVMOp::Remove).U32(4);
    p.b.Op(KVMOp::PushStringRef).Ref(p.b.String(u"abcd!"));
    ExpectEqualStrings(p);
}

}  // namespace
