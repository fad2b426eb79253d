// Reference counting of struct fields and objects held in place, and the end of frame variables.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/StructFieldCode.h"

namespace {

using KLocalVar = KScriptLocalVars::KLocalVar;

// Pair holds a Box at offset 0, Plain holds no reference, and L1 reaches one through two nested
// structs. The first field of a class sits at offset 8, so Base.b is at 8, while Derived declares
// nothing of its own.
const char *const Structs = "class Box { }\n"
                            "struct Pair { public Box a; public int k; }\n"
                            "struct Plain { public int i; public double d; public byte b; }\n"
                            "struct L3 { public int x; public Box r; }\n"
                            "struct L2 { public int y; public L3 c; }\n"
                            "struct L1 { public L2 b; public int z; }\n"
                            "class Base { Box b; }\n"
                            "class Derived : Base { }\n";

const char *const Holders = "class Holder { int a; Counter c(5); int b; }\n"
                            "class Counter { Box k; public Counter(int v) { } }\n"
                            "class Box { }\n";

// The helpers emit into empty code and return the bytes as hex. On the way they check that the
// emitter's result says whether it wrote anything and that its cursor ends behind the code.
struct StructFieldCodeTest : CompiledClassesTest {
    // The add-refs of `type` inserted at the end of a fresh work's code: the code and the stack
    // deltas the route list recorded, in order.
    static std::string AddRefs(KScriptEngine &engine, const std::u16string &type, std::string *deltas = nullptr) {
        KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
        int32_t end = 0;
        const bool any = InsertStructFieldAddRefs(&engine, *work, KInsertCursor(end), FindClass(engine, type));
        EXPECT_EQ(any, work->Code->End() != 0);
        EXPECT_EQ(end, work->Code->End());
        if (deltas != nullptr)
            for (const KRtStackWindItem &record : *work->Routes) *deltas += std::to_string(record.StackDelta) + " ";
        // The text must be taken before ReleaseAll hands the work, and the code in it, back to the
        // pool.
        const std::string text = Hex(*work->Code);
        engine.Codegen->WorksPool.ReleaseAll();
        return text;
    }
    static std::string Release(KScriptEngine &engine, const std::u16string &type) {
        KBytecode code;
        int32_t end = 0;
        const bool any = EmitStructFieldRelease(&engine, code, end, nullptr, FindClass(engine, type));
        EXPECT_EQ(any, code.End() != 0);
        EXPECT_EQ(end, code.End());
        return Hex(code);
    }
    static std::string Cleanup(KScriptEngine &engine, KScriptClass *type, int offset, int ordinal) {
        // EmitVariableCleanup is given no buffer and writes to the engine's shared assembly code.
        // Without the reset the text would also hold the bytes of the previous call.
        KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
        code.Reset();
        const KLocalVar variable{EmptyLexeme, offset, type, nullptr, nullptr, KScriptLocalVars::ModifierNone, ordinal};
        EmitVariableCleanup(&engine, variable);
        return Hex(code);
    }
};

TEST_F(StructFieldCodeTest, StructCopiesCountTheirReferencesNestedOnesThroughAMovedDataPointer) {
    WithClasses(Structs, [](KScriptEngine &engine) {
        EXPECT_EQ(AddRefs(engine, u"Pair"), Squeeze("49 000000 00000000"));
        EXPECT_EQ(AddRefs(engine, u"Plain"), "");
        // L1.b at 0, L2.c at 4, L3.r at 4: two saved and moved DPs around one increment.
        std::string deltas;
        EXPECT_EQ(AddRefs(engine, u"L1", &deltas),
                  Squeeze("1B 0A 000000 00000000  1B 0A 000000 04000000  49 000000 04000000  48  48"));
        // Each 1B pushes 4 bytes and each 48 takes them back, so the deltas sum to zero. The moves
        // of DP (0A) and the increment (49) leave the stack alone and have no record.
        EXPECT_EQ(deltas, "4 4 -4 -4 ");
    });
}

TEST_F(StructFieldCodeTest, ReleasesTakeTheOwnFieldsOnly) {
    WithClasses(Structs, [](KScriptEngine &engine) {
        EXPECT_EQ(Release(engine, u"Pair"), Squeeze("1B 4C 000000 00000000 20 48"));
        EXPECT_EQ(Release(engine, u"Plain"), "");
        EXPECT_EQ(Release(engine, u"L1"),
                  Squeeze("1B 0A 000000 00000000  1B 0A 000000 04000000  1B 4C 000000 04000000 20 48  48  48"));
        EXPECT_EQ(Release(engine, u"Base"), Squeeze("1B 4C 000000 08000000 20 48"));
        // Derived inherits b but declares no field. Base's own release already covers b, so code
        // here would release the same reference twice.
        EXPECT_EQ(Release(engine, u"Derived"), "");

        // The predicate must agree with the releases above: true for just those types whose
        // release wrote code.
        const struct {
            const char16_t *Type;
            bool Managed;
        } cases[] = {{u"Pair", true}, {u"Plain", false}, {u"L1", true}, {u"Base", true}, {u"Derived", false}};
        for (const auto &c : cases) EXPECT_EQ(HasOwnManagedFields(&engine, FindClass(engine, c.Type)), c.Managed);
    });
}

// The object held in place sits 4 bytes behind its count word at the field's offset; its destructor
// is always called, compiler-made or not, since the flags that tell are final only once its own
// class is assembled.
TEST_F(StructFieldCodeTest, AnObjectHeldInPlaceHasItsDestructorCalled) {
    WithClasses(Holders, [](KScriptEngine &engine) {
        KScriptClass *holder = FindClass(engine, u"Holder");
        // Field a fills 8 to 12. The object c spans 16 bytes, from 12 to 28, and the first 4 are
        // its count word, so DP has to move to 16, the 10000000 in the expected code.
        EXPECT_EQ(FindField(holder, u"c").Offset, 12);
        EXPECT_EQ(FindField(holder, u"b").Offset, 28);
        EXPECT_EQ(holder->ValueSize, 36);
        KScriptObjRoutine *destructor = FindClass(engine, u"Counter")->GetDestructor();
        const int32_t index = engine.Codegen->LinkTargets.Routines.IndexOf(destructor);
        const std::string expected = Squeeze("1B 0A 000000 10000000 1B 56 000000 " + Word(index) + " 4F 48");
        // The round without the flag must come first, because the flag is set on the engine's own
        // routine and is not cleared again.
        for (bool noOwnCode : {false, true}) {
            SCOPED_TRACE(noOwnCode);
            if (noOwnCode) destructor->Flags |= KScriptObjRoutine::FlagNoOwnCode;
            KBytecode code;
            int32_t end = 0;
            EXPECT_TRUE(EmitStructFieldRelease(&engine, code, end, nullptr, holder));
            EXPECT_EQ(Hex(code), expected);
            ASSERT_EQ(code.PostLinks[KBytecode::PostLinkRoutine].Count(), 1);
            // The first 1B takes 1 byte, 0A takes 8 and the second 1B takes 1, so the call that
            // needs linking starts at 10.
            EXPECT_EQ(code.PostLinks[KBytecode::PostLinkRoutine][0], 10);
        }
        EXPECT_TRUE(HasOwnManagedFields(&engine, holder));
    });
}

// Inserted in front of code already there, the release moves that code's post-link entries and
// route records and lands behind the records in front of it.
TEST_F(StructFieldCodeTest, AReleaseInsertedInFrontOfCodeMovesItsEntries) {
    WithClasses(Holders, [](KScriptEngine &engine) {
        KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
        int32_t cursor = 0;
        InsertInstruction(*work->Code, work->Routes.get(), cursor, KInstruction(KVMOp::Call));
        work->Code->AddPostLink(KBytecode::PostLinkRoutine, 0);
        work->Routes->Append(8, 0);  // a mark at the end
        int32_t at = 0;
        EmitStructFieldRelease(&engine, *work->Code, at, work->Routes.get(), FindClass(engine, u"Holder"));
        // The release is 1 + 8 + 1 + 8 + 1 + 1 = 20 bytes long, so the old call moves from 0 to 20
        // and the mark from 8 to 28.
        EXPECT_EQ(at, 20);
        const KList<int32_t, int> &calls = work->Code->PostLinks[KBytecode::PostLinkRoutine];
        ASSERT_EQ(calls.Count(), 2);
        EXPECT_EQ(calls[0], 10);
        EXPECT_EQ(calls[1], 20);
        // The release saves and restores DP but adds no record of its own here, so the moved mark
        // is still the only one.
        ASSERT_EQ(work->Routes->Count(), 1);
        EXPECT_EQ((*work->Routes)[0].Position, 28);
        engine.Codegen->WorksPool.ReleaseAll();
    });
}

TEST_F(StructFieldCodeTest, BlockLocalsAreLeftNullParametersAreReleasedInPlace) {
    WithClasses(Structs, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        KScriptClass *pair = FindClass(engine, u"Pair");
        const std::string pairRelease = "1B 4C 000000 00000000 20 48";
        // The last argument is the ordinal: 0 or more for a block local, -1 for a parameter.
        EXPECT_EQ(Cleanup(engine, box, 8, 0), Squeeze("2E 000000 08000000 51 20"));
        // After the release, 1B and 3D push the struct's address and its size of 8 for the
        // clearing by 38, and 54 then drops these two 4-byte words.
        EXPECT_EQ(Cleanup(engine, pair, 0, 1),
                  Squeeze("06 000000 00000000 " + pairRelease + " 1B 3D 000000 08000000 38 54 000000 08000000"));
        // Offsets are little-endian two's complement, so -12 reads F4FFFFFF. Parameters get the
        // release without the clearing step of the locals.
        EXPECT_EQ(Cleanup(engine, box, -12, -1), Squeeze("53 000000 F4FFFFFF 20"));
        EXPECT_EQ(Cleanup(engine, pair, -16, -1), Squeeze("06 000000 F0FFFFFF " + pairRelease));
        EXPECT_EQ(Cleanup(engine, FindClass(engine, u"Plain"), 4, 2), "");
        EXPECT_EQ(Cleanup(engine, engine.ClassInt, 4, 2), "");
    });
}

}  // namespace
