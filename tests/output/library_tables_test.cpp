// The native library and method lists: record offsets and table totals that the objects area is
// sized by, name lookup, and the 32-bit limit of a table.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/LibraryTables.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "support/CodegenEngine.h"
#include "support/ThrownText.h"

namespace {

// The lexeme only points at the units and does not own them, so the text must outlive every use of
// it. The length is given apart, which lets a test name a piece of a longer string.
KScriptLexeme Range(const char16_t *text, int length) {
    KScriptLexeme range = EmptyLexeme;
    range.Begin.Pointer = text;
    range.End.Pointer = text + length;
    return range;
}
// The lexeme points into `text`, so the tests pass named strings that live to the end of the test,
// not temporaries.
KScriptLexeme Range(const std::u16string &text) { return Range(text.data(), int(text.size())); }

// A library record takes 22 bytes and two for each unit of its name: 26 for "ab" and 28 for "cde",
// 54 together. A method record takes 26 bytes and two for each unit. Each record's offset is the
// total before it was added.
TEST(LibraryTables, RecordsLieBackToBack) {
    const std::u16string ab = u"ab", cde = u"cde", empty, lineBreak = u"a\r\nb";
    KLibraries libraries;
    EXPECT_EQ(libraries.Count(), 0);
    EXPECT_EQ(libraries.TotalSize, 0);
    libraries.Add({Range(ab)});
    libraries.Add({Range(cde)});
    EXPECT_EQ(libraries[0].RecordOffset, 0);
    EXPECT_EQ(libraries[1].RecordOffset, 26);
    EXPECT_EQ(libraries.TotalSize, 54);
    libraries.Add({Range(empty)});
    // CR and LF count as ordinary units, so these four units give 22 + 8 = 30 bytes. The empty
    // name before them still took its 22.
    libraries.Add({Range(lineBreak)});
    EXPECT_EQ(libraries[3].RecordOffset, 54 + 22);
    EXPECT_EQ(libraries.TotalSize, 54 + 22 + 30);

    KLibrariesMethods methods;
    methods.Add({1, Range(ab)});
    methods.Add({0, Range(cde)});
    methods.Add({0, Range(cde)});  // the same method again takes a record of its own
    methods.Add({1, Range(empty)});
    ASSERT_EQ(methods.Count(), 4);
    EXPECT_EQ(methods[1].RecordOffset, 30);
    EXPECT_EQ(methods[2].RecordOffset, 62);
    EXPECT_EQ(methods[3].RecordOffset, 94);
    EXPECT_EQ(methods[3].LibraryIndex, 1);
    EXPECT_EQ(methods.TotalSize, 94 + 26);
}

TEST(LibraryTables, LibrariesAreFoundByTheirExactUnits) {
    const std::u16string source = u"user32 USER32 user";
    KLibraries libraries;
    libraries.Add({Range(source.data(), 6)});
    libraries.Add({Range(source.data() + 7, 6)});
    // A copy in another buffer, so a match must come from comparing the units and not the
    // addresses. Case matters too: "USER32" is entry 1 and "user32" entry 0.
    const std::u16string again = u"USER32";
    EXPECT_EQ(libraries.IndexOf(Range(again)), 1);
    EXPECT_EQ(libraries.IndexOf(Range(source.data(), 6)), 0);
    EXPECT_EQ(libraries.IndexOf(Range(source.data() + 14, 4)), -1);  // a prefix is another name
}

TEST(LibraryTables, ATableBeyond32BitsIsOutOfMemory) {
    const std::u16string name = u"abc";
    KLibrariesMethods methods;
    methods.Add({0, Range(name)});
    // The total is set by hand to reach the limit without filling the table. A method named "abc"
    // needs 26 + 6 = 32 bytes, which is one more than the 31 left here.
    methods.TotalSize = INT_MAX - 31;
    EXPECT_EQ(ThrownText<KException>([&] { methods.Add({0, Range(name)}); }), "Недостаточно оперативной памяти");
    // A refused record changes nothing: neither the count nor the total moves.
    EXPECT_EQ(methods.Count(), 1);
    EXPECT_EQ(methods.TotalSize, INT_MAX - 31);
    // Now exactly 32 bytes are left, so the record fits and the total ends at INT_MAX itself.
    methods.TotalSize = INT_MAX - 32;
    methods.Add({0, Range(name)});
    EXPECT_EQ(methods.TotalSize, INT_MAX);
}

TEST(LibraryTables, TheEngineMakesThemEmptyAndFreesThem) {
    const std::u16string name = u"kernel";
    KEngineWithCodegen engine;
    EXPECT_EQ(engine.Libraries.Count(), 0);
    EXPECT_EQ(engine.Libraries.TotalSize, 0);
    EXPECT_EQ(engine.LibrariesMethods.Count(), 0);
    EXPECT_EQ(engine.LibrariesMethods.TotalSize, 0);
    for (int i = 0; i < 150; ++i) {  // past the first block
        engine.Libraries.Add(KScriptEngine::KLibraryItem{Range(name)});
        // Method i refers to library i, added just before. The equal names are not merged: with
        // six units, each library takes 34 bytes and each method 38.
        engine.LibrariesMethods.Add(KScriptEngine::KLibraryMethodItem{i, Range(name)});
    }
    EXPECT_EQ(engine.Libraries.TotalSize, 150 * 34);
    EXPECT_EQ(engine.LibrariesMethods[149].RecordOffset, 149 * 38);
}

}  // namespace
