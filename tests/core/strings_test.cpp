// Sharing, moving, concatenation and append of UString.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "support/UText.h"

namespace {

// The last form gives a non-empty array with a count of 0, so the count decides and not the text
// behind the pointer. c_str() must still point at a NUL, which lets callers read an empty string
// without a null test.
TEST(UStringTest, EmptyFormsHaveNoBuffer) {
    static const char16_t abc[] = u"abc";
    const UString forms[] = {UString(), UString(u""), UString(nullptr), UString(nullptr, 3), UString(abc, 0)};
    for (const UString &s : forms) {
        EXPECT_EQ(s.Length(), 0);
        ASSERT_NE(s.c_str(), nullptr);
        EXPECT_EQ(s.c_str()[0], u'\0');
        EXPECT_EQ(s.RefCount(), 0u);
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(UStringTest, BufferSizeIsHeaderUnitsAndNul) {
    // The sizes follow from an 8-byte header: 8 + 0 + 2 = 10 for an empty UString, 8 + 7 * 2 + 2 =
    // 24 for seven units, and 8 + 7 + 1 = 16 for AString, whose units and NUL take one byte each.
    EXPECT_EQ(UString::BufferBytes(0), 10u);
    EXPECT_EQ(UString::BufferBytes(7), 24u);
    EXPECT_EQ(AString::BufferBytes(7), 16u);
}

TEST(UStringTest, ConstructionFromTextAndRange) {
    UString whole(u"привет");
    EXPECT_EQ(Text(whole), u"привет");
    EXPECT_EQ(whole.RefCount(), 1u);
    UString range(u"hello world", 5);
    EXPECT_EQ(Text(range), u"hello");
    // The source holds a space at index 5, so the NUL found here can't have been copied from it;
    // the constructor has to write it.
    EXPECT_EQ(range.c_str()[5], u'\0');
}

TEST(UStringTest, NumberConstructors) {
    // INT32_MIN has no positive counterpart in 32 bits, so a conversion that simply negates the
    // number would overflow here.
    EXPECT_EQ(Text(UString(INT32_MIN)), u"-2147483648");
    EXPECT_EQ(Text(UString(0)), u"0");
    EXPECT_EQ(Text(UStringFromUShort(65535)), u"65535");
}

TEST(UStringTest, CopiesShareAndReleaseTheBuffer) {
    UString a(u"text");
    {
        UString b = a;
        UString c;
        c = b;
        // The three holders are a, b and c. The end of the block drops two of them, which brings
        // the count back to 1.
        EXPECT_EQ(a.RefCount(), 3u);
        EXPECT_EQ(a.c_str(), c.c_str());
    }
    EXPECT_EQ(a.RefCount(), 1u);
    // With a count of 1, releasing the old buffer before taking the new one would free the very
    // text being assigned.
    a = a;
    EXPECT_EQ(Text(a), u"text");
    EXPECT_EQ(a.RefCount(), 1u);
}

TEST(UStringTest, NamedSumIsAnOrdinaryString) {
    UString a(u"ab"), b(u"cd");
    UString sum = a + b;
    EXPECT_EQ(sum.RefCount(), 1u);
    UString copy = sum;  // a copy of a named sum shares; the sum keeps its text
    EXPECT_EQ(Text(sum), u"abcd");
    EXPECT_EQ(Text(copy), u"abcd");
    EXPECT_EQ(sum.RefCount(), 2u);
    EXPECT_EQ(a.RefCount(), 1u);
    EXPECT_EQ(b.RefCount(), 1u);
}

TEST(UStringTest, ConcatenationWithEmptyOperands) {
    UString empty, a(u"a");
    UString both = empty + empty;
    EXPECT_TRUE(both.IsEmpty());
    EXPECT_EQ(both.RefCount(), 0u);
    UString left = a + empty;
    // Equal pointers show that joining with an empty operand shares the other operand's buffer and
    // copies nothing; a, left and right then make the count 3.
    EXPECT_EQ(left.c_str(), a.c_str());
    UString right = empty + a;
    EXPECT_EQ(right.c_str(), a.c_str());
    EXPECT_EQ(a.RefCount(), 3u);
}

TEST(UStringTest, ChainGrowsOneBufferAndLeavesOperandsAlone) {
    UString a(u"a"), b(u"bb"), c(u"ccc"), d(u"d");
    UString chain = a + b + c + d;
    EXPECT_EQ(Text(chain), u"abbcccd");
    EXPECT_EQ(chain.RefCount(), 1u);
    for (const UString *s : {&a, &b, &c, &d}) EXPECT_EQ(s->RefCount(), 1u);

    UString sum = a + b;
    UString grown = std::move(sum) + c;
    EXPECT_TRUE(sum.IsEmpty());  // NOLINT: the moved-from sum gave up its buffer
    EXPECT_EQ(Text(grown), u"abbccc");
    EXPECT_EQ(Text(u"x" + a), u"xa");
}

TEST(UStringTest, RvalueThatSharesItsBufferIsNotGrownInPlace) {
    UString a(u"keep");
    UString copy = a;
    // copy is an rvalue here, but its buffer also belongs to a. Appending in place would change
    // a's text, so the sum needs a buffer of its own, and copy's share is given up, leaving a with
    // a count of 1.
    UString joined = std::move(copy) + UString(u"!");
    EXPECT_EQ(Text(joined), u"keep!");
    EXPECT_EQ(Text(a), u"keep");
    EXPECT_EQ(a.RefCount(), 1u);
}

TEST(UStringTest, RvalueJoinedWithItselfKeepsBothHalves) {
    UString s(u"ab");
    // std::move is just a cast, so both operands are the same object. Emptying the left one before
    // the right one is read would lose the second half.
    UString twice = std::move(s) + s;
    EXPECT_EQ(Text(twice), u"abab");
    UString t(u"cd");
    t = std::move(t) + t;
    EXPECT_EQ(Text(t), u"cdcd");
    EXPECT_EQ(t.RefCount(), 1u);
}

TEST(UStringTest, AppendCopiesOnWrite) {
    UString a(u"one");
    UString shared = a;
    shared += UString(u"two");
    EXPECT_EQ(Text(shared), u"onetwo");
    EXPECT_EQ(Text(a), u"one");
    EXPECT_EQ(a.RefCount(), 1u);
    EXPECT_EQ(shared.RefCount(), 1u);

    UString alone(u"x");
    alone.Append(UString());
    EXPECT_EQ(Text(alone), u"x");
    // Source and target are one string, so the units to append must still be readable after the
    // buffer grows: "x" becomes "xx", then "xxxx".
    alone += alone;
    alone += alone;
    EXPECT_EQ(Text(alone), u"xxxx");
}

TEST(UStringTest, AppendToEmptyTakesTheSource) {
    UString target, source(u"moved");
    target += std::move(source);
    EXPECT_TRUE(source.IsEmpty());  // NOLINT: taken over
    EXPECT_EQ(target.RefCount(), 1u);
    UString other(u"shared");
    UString second;
    // Appending a named string to an empty one shares its buffer, hence the count of 2; the rvalue
    // above handed its buffer over instead and left a count of 1.
    second += other;
    EXPECT_EQ(other.RefCount(), 2u);
}

TEST(UStringTest, BorrowedTextIsNeverCountedOrChanged) {
    static const char16_t foreign[] = u"foreign";
    UString borrowed = UString::Borrowed(foreign, 7);
    EXPECT_TRUE(borrowed.IsBorrowed());
    EXPECT_EQ(borrowed.c_str(), foreign);
    EXPECT_EQ(borrowed.RefCount(), 0u);
    UString copy = borrowed;
    EXPECT_TRUE(copy.IsBorrowed());
    UString sum = borrowed + UString();
    EXPECT_EQ(sum.c_str(), foreign);
    // Appending has to move copy into a buffer of its own, because the borrowed array belongs to
    // someone else; borrowed goes on pointing at that array.
    copy += UString(u"!");
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_EQ(Text(copy), u"foreign!");
    EXPECT_EQ(Text(borrowed), u"foreign");
    borrowed = UString(u"other");
    EXPECT_EQ(std::u16string(foreign), u"foreign");
}

TEST(UStringTest, LengthBeyondInt32IsOutOfMemory) {
    // A borrowed string may claim any length; the sum is refused before any unit is read.
    static const char16_t unit[] = u"x";
    // The array holds one unit and a NUL, so reading the claimed length would run far past its
    // end. The sum of 2 and INT32_MAX must therefore be refused from the lengths alone.
    UString huge = UString::Borrowed(unit, INT32_MAX);
    UString own(u"ab");
    auto expectOutOfMemory = [](auto operation) {
        try {
            operation();
            FAIL();
        } catch (const KException &e) {
            EXPECT_EQ(Text(e.Message()), u"Недостаточно оперативной памяти");
        }
    };
    expectOutOfMemory([&] { UString sum = own + huge; });
    expectOutOfMemory([&] { own += huge; });
    // A refused append leaves the target's text and count as they were before the call.
    EXPECT_EQ(Text(own), u"ab");
    EXPECT_EQ(own.RefCount(), 1u);
}

TEST(UStringTest, IndexedReadIsBoundsChecked) {
    UString s(u"ab");
    EXPECT_EQ(s[0], u'a');
    EXPECT_EQ(s[1], u'b');
    // For "ab" the valid indexes are 0 and 1. Index 2 is refused although c_str() has its NUL
    // there, and for the same reason index 0 of an empty string throws below.
    for (int index : {-1, 2, INT32_MAX}) {
        try {
            (void)s[index];
            FAIL() << index;
        } catch (const KException &e) {
            EXPECT_EQ(Text(e.Message()), u"Index is out of bounds");
        }
    }
    EXPECT_THROW((void)UString()[0], KException);
}

}  // namespace
