// The CallLibrary record of native library methods, checked as the machine decodes it and as the
// listing prints it.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/LibraryCall.h"
#include "codegen/code/CodegenState.h"
#include "output/Disasm.h"
#include "support/UText.h"
#include "vm/NativeSignature.h"

namespace {

// The parameters cover the ways a script type maps to a native one: ref, out, string, object and
// pointer parameters are passed as a pointer, an enum as an int, and a byte as a two-byte char.
// That is why Six counts 6 bytes, 4 for x and 2 for y. F comes first and is expected to hold
// library index 0.
const char *const Methods =
    "class L {\n"
    "  static int F(int a, double b) library \"tl\" method \"F\";\n"
    "  static Twice(ref double d) library \"tl\" method \"Twice\";\n"
    "  static None() library \"tl\" method \"None\";\n"
    "  static Twelve Make(int a) library \"tl\" method \"Make\";\n"
    "  static TakeSix(Six s) library \"tl\" method \"TakeSix\";\n"
    "  static OneUnit(byte b) library \"tl\" method \"OneUnit\";\n"
    "  static bool Mixed(Color c, string s, int* p, out int o, L l) library \"tl\" method \"M\";\n"
    "}\n"
    "struct Twelve { public int a; public int b; public int c; }\n"
    "struct Six { public int x; public byte y; }\n"
    "struct Inst { public int v; public int Get(int k) library \"tl\" method \"Get\"; }\n"
    "enum Color { Red }\n";

struct LibraryCallTest : CompiledClassesTest {};

// After the opcode and the library index come the record's length, the size of the arguments, a
// zero word, the number of type codes, the codes with the return type first, and last the size of
// a structure, if one is passed or returned. For F, 0x24 is the whole 36 bytes, 0x0C is 4 for the
// int plus 8 for the double, and the 3 codes are int, int and double. Make ends in 0x0C, the 12
// bytes of the Twelve it returns.
TEST_F(LibraryCallTest, RecordsCodeEveryEntryAndSizeTheArguments) {
    WithClasses(Methods, [](KScriptEngine &engine) {
        KScriptClass *l = FindClass(engine, u"L");
        const struct {
            KScriptClass *Owner;
            const char16_t *Name;
            std::string Record;      // after the opcode's three zero bytes and the method index
            const char16_t *Listed;  // the listing's signature
        } cases[] = {
            {l, u"F", "24000000 0C000000 00000000 03000000 03000000 03000000 04000000", u"int(int, double)"},
            {l, u"Twice", "20000000 04000000 00000000 02000000 01000000 06000000", u"void(pointer)"},
            {l, u"None", "1C000000 00000000 00000000 01000000 01000000", u"void()"},
            {l, u"Make", "24000000 04000000 00000000 02000000 07000000 03000000 0C000000", u"struct:12(int)"},
            {l, u"TakeSix", "24000000 06000000 00000000 02000000 01000000 07000000 06000000", u"void(struct:6)"},
            {l, u"OneUnit", "20000000 02000000 00000000 02000000 01000000 02000000", u"void(char)"},
            {l, u"Mixed", "30000000 14000000 00000000 06000000 05000000 03000000 06000000 06000000 06000000 06000000",
             u"bool(int, pointer, pointer, pointer, pointer)"},
            {FindClass(engine, u"Inst"), u"Get", "24000000 08000000 00000000 03000000 03000000 06000000 03000000",
             u"int(pointer, int)"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(Utf8Text(UString(c.Name)));
            KScriptObjRoutine *routine = FindRoutine(c.Owner, c.Name);
            KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
            int32_t end = 0;
            // The cursor is bound to end, which starts at 0 in front of an empty buffer; the
            // emission must leave it behind the record, at the buffer's end.
            EmitLibraryCall(&engine, *work, KInsertCursor(end), routine);
            EXPECT_EQ(Hex(*work->Code), Squeeze("61000000 " + Word(routine->LibraryIndex) + c.Record));
            EXPECT_EQ(end, work->Code->End());

            const KNativeSignature signature = DecodeCallLibrary(work->Code->Block(), uint64_t(work->Code->End()));
            EXPECT_EQ(signature.OpSize, uint32_t(work->Code->End()));
            const uint8_t *cursor = work->Code->Block();
            const std::u16string line =
                Text(FormatDisasm(cursor, work->Code->Block(), work->Code->Block() + work->Code->End()));
            EXPECT_NE(line.find(std::u16string(u"MethodSignature = \"") + c.Listed + u"\""), std::u16string::npos)
                << Utf8Text(UString(line.c_str()));
            // The signature and the listing are decoded from the work's block, so the work is
            // released only after the checks of its case.
            engine.Codegen->WorksPool.ReleaseAll();
        }
        EXPECT_EQ(FindRoutine(l, u"F")->LibraryIndex, 0);
    });
}

// The record goes in at the operand's position: the code behind it and the route records there move.
TEST_F(LibraryCallTest, TheRecordIsInsertedInFrontOfLaterCode) {
    WithClasses(Methods, [](KScriptEngine &engine) {
        KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
        // The jump and its route record both sit at position 0, where the call is inserted next,
        // so both have to move.
        AppendInstruction(*work->Code, work->Routes.get(), KInstruction(KVMOp::E_ExceptionJump), KWindRecord::Routed());
        int32_t start = 0, code = 0;
        EmitLibraryCall(&engine, *work, KInsertCursor(&start, nullptr, &code),
                        FindRoutine(FindClass(engine, u"L"), u"None"));
        EXPECT_EQ(start, 0);
        // None has no parameters: 4 bytes of opcode, 4 of index and five words make 28, the
        // distance the jump moves. The route count stays 1 because the call adds no record of its
        // own.
        EXPECT_EQ(code, 28);
        EXPECT_EQ(Hex(*work->Code, 28), Squeeze("58 000000 00000000"));
        ASSERT_EQ(work->Routes->Count(), 1);
        EXPECT_EQ((*work->Routes)[0].Position, 28);
        engine.Codegen->WorksPool.ReleaseAll();
    });
}

}  // namespace
