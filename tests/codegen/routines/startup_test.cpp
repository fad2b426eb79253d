// The start procedure and the stub that calls it: which candidates stay, the 22 bytes at code
// offset 0, the routine the Call names, and the two start-point errors.
#include <cstring>
#include <string>
#include <vector>

#include "Pass2TestSupport.h"
#include "codegen/code/CodegenState.h"
#include "codegen/routines/Startup.h"
#include "core/Localization.h"
#include "model/Routine.h"
#include "support/UText.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a test needs from one compile, copied out of the engine so that it can be compared after
// the compile has ended.
struct Stub {
    Bytes Code;
    std::vector<int32_t> RoutineLinks;  // post-link list 4
    std::u16string Called;              // "Class.Name" of the routine the Call names
    std::vector<int32_t> PointPositions;
    // Stays empty if there are no debug points or the first one has no text.
    std::u16string FirstPointText;
};

class Startup : public Pass2Test {
protected:
    Stub Build(const std::string &source, unsigned char options = 0) {
        Stub stub;
        // `inspect` is called from within Compile and fills `stub` by reference, so it has to be
        // set before the Compile call below.
        inspect = [&](KScriptEngine &engine) {
            const KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
            // Takes the whole code and not just its first 22 bytes, so the comparison with
            // StubBytes also shows that nothing else was emitted.
            stub.Code.assign(code.Block(), code.Block() + code.Size());
            for (int32_t position : code.PostLinks[KBytecode::PostLinkRoutine]) stub.RoutineLinks.push_back(position);
            int32_t index;
            // The operand of the Call lies 4 bytes into the instruction, which stands at code
            // offset 0. It is an index into the routine link targets, not an address.
            std::memcpy(&index, code.Block() + 4, 4);
            const KScriptObjRoutine *called = engine.Codegen->LinkTargets.Routines.At(index);
            stub.Called = Text(called->Owner()->Name) + u"." + Text(called->Name);
            for (const KDebugInfo::KBytecodePoint &point : code.DebugPoints)
                stub.PointPositions.push_back(point.Position);
            if (code.DebugPoints.Count() > 0 && code.DebugPoints[0].HasText()) {
                // The debug point holds only the offset of its text record within the shared blob.
                // The record gives the length in 16-bit units, so the loop steps 2 bytes for each
                // unit.
                const uint8_t *record = engine.Codegen->DebugShared.Blob.Block() + code.DebugPoints[0].TextRecord();
                int32_t length;
                std::memcpy(&length, record + KDebugInfo::KTextRecord::LengthAt, 4);
                for (int32_t i = 0; i < length; ++i) {
                    char16_t unit;
                    std::memcpy(&unit, record + KDebugInfo::KTextRecord::TextAt + 2 * i, 2);
                    stub.FirstPointText += unit;
                }
            }
        };
        EXPECT_EQ(Compile(source, options), u"pass 2 done");
        return stub;
    }
};

// The index is stored in four bytes from offset 4, low byte first. Only the lowest can be set
// here, which is enough for indices up to 255.
const Bytes StubBytes(uint8_t routineIndex) {
    return {0x56, 0,    0,    0,    routineIndex, 0,    0,    0,    0x58, 0x09, 0,
            0,    0,    0,    0,    0,            0xBD, 0xBB, 0x5B, 0x51, 0x20, 0xBC};
}

// The accepted procedures return int, bool or nothing and take one string. Access and nesting do
// not matter: the second case is private and inside an inner class.
TEST_F(Startup, TheStubCallsTheOneStartProcedure) {
    const struct {
        const char *Source;
        const char16_t *Called;
    } cases[] = {
        {"class Program { public static int Startup(string a) { return (0); } }\n", u"Program.Startup"},
        {"namespace N { class Outer { class Inner { private static Startup(string a) { } } } }\n", u"Inner.Startup"},
        {"struct S { public static bool СтартПрограммы(string a) { return (true); } }\n", u"S.СтартПрограммы"},
        // candidates that cannot be called are dropped, before and after the one that can
        {"class A { public static int Startup(int a) { return (0); } }\n"
         "class B { public static Startup(string a) { } }\n"
         "class C { public static double Startup(string a) { return (0.0); } }\n",
         u"B.Startup"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        const Stub stub = Build(c.Source);
        EXPECT_EQ(stub.Code, StubBytes(0));  // the first routine named in the link targets
        // The link list names the start of the Call, 0, and not its operand at 4.
        EXPECT_EQ(stub.RoutineLinks, std::vector<int32_t>{0});
        EXPECT_EQ(stub.Called, c.Called);
        EXPECT_TRUE(stub.PointPositions.empty());  // no debug information asked for
    }
}

TEST_F(Startup, WithDebugInformationTheCallCarriesTheStepName) {
    // The same kind of compile with WRITEDEBUG set must give exactly one point, at the Call.
    const Stub stub = Build(StartClass(), KSources::WRITEDEBUG);
    EXPECT_EQ(stub.PointPositions, std::vector<int32_t>{0});
    EXPECT_EQ(stub.FirstPointText, u"/* Bytecode startup point */");
}

TEST_F(Startup, NoCandidateThatTheStubCanCallIsMessage71) {
    // Each source breaks one condition: the parameter's type, number or way of passing, the return
    // type, a body in the script, static, or the exact name. Procedures of a generic class do not
    // count either, even when G<int> is used elsewhere.
    const char *const sources[] = {
        "",
        "class K { public static int Startup(int a) { return (0); } }\n",
        "class K { public int Startup(string a) { return (0); } }\n",  // not static: never a candidate
        "class K { public static int Startup(string a, int b) { return (0); } }\n",
        "class K { public static double Startup(string a) { return (0.0); } }\n",
        "class K { public static byte Startup(string a) { return ('a'); } }\n",
        "class K { public static int Startup(string a) library \"m\" method \"f\"; }\n",
        "class K { public static int Startup(out string a) { a = \"x\"; return (1); } }\n",
        "class K { public static int Startup(ref string a) { return (1); } }\n",
        "class K { public static int startup(string a) { return (1); } }\n",  // names match exactly
        "class G<T> { public static int Startup(string a) { return (1); } }\n",
        "class G<T> { public static int Startup(string a) { return (1); } }\nclass U { G<int> g; }\n",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        const std::u16string result = Compile(source);
        EXPECT_NE(result.find(u"): There is no starting point"), std::u16string::npos) << Utf8Text(UString(result.c_str()));
        // Messages are joined by line breaks, so a result without one holds a single message.
        EXPECT_EQ(result.find(u"\n"), std::u16string::npos);
    }
}

TEST_F(Startup, Message71StandsAtTheEndOfTheLastSource) {
    EXPECT_EQ(Compile(""), u"(1, 1): There is no starting point");
    EXPECT_EQ(Compile("class K { }\n\n"), u"(3, 1): There is no starting point");
}

TEST_F(Startup, SeveralStartProceduresAreMessage70NamingThemInDeclarationOrder) {
    // Four lines, each with a line break, put the end at (5, 1). C is not named because its int
    // parameter rules it out, and A is shown without a return type because it declares none. The
    // order B, A, D is that of the source, not of the alphabet.
    EXPECT_EQ(Compile("class B { public static int Startup(string a) { return (0); } }\n"
                      "class A { public static Startup(string b) { } }\n"
                      "class C { public static int Startup(int c) { return (0); } }\n"
                      "class D { public static bool СтартПрограммы(string d) { return (true); } }\n"),
              u"(5, 1): More than one possible starting procedures 'целочисленное B.Startup(строка)', "
              u"'A.Startup(строка)', 'логическое D.СтартПрограммы(строка)'");
    MessageLanguage = 0;
    EXPECT_EQ(Compile("class B { public static Startup(string a) { } }\nclass A { public static Startup(string b) { } }"),
              u"(2, 48): Более одной точки возможного старта - процедуры 'B.Startup(строка)', 'A.Startup(строка)'");
}

}  // namespace
