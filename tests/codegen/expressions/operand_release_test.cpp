// Releases of what operands left on the stack, plain and routed.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/expressions/OperandRelease.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Named and TwoInts are both 8 bytes, but only Named holds a reference, so the pair shows when a
// struct needs field releases before its bytes go. Twelve gives the copy under a property or
// indexer a size, 0C, that no other part of the stack shares.
const char *const Classes = "class Box { public int n; public int Get() { return (n); } }\n"
                            "struct Named { public string s; public int k; }\n"
                            "struct TwoInts { public int a; public int b; }\n"
                            "struct Twelve { public int a; public int b; public int c; }\n";

struct OperandReleaseTest : CompiledClassesTest {};

TEST_F(OperandReleaseTest, OperandsReleaseByKindAndType) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *named = FindClass(engine, u"Named");
        // DP goes to 8 bytes below the stack top, where the struct starts, and the string is
        // released from there. The sequence is 8 + 1 + 8 + 1 + 1 = 19 bytes long, hence the
        // position 19 of the removal that follows.
        const std::string namedFields = "07000000 F8FFFFFF 1B 4C000000 00000000 20 48";
        // Plain and routed rows pair up: the routed form uses another opcode with an extra zero
        // word, and its record gains an R. For the counted owner, 4E takes 12 bytes, so the next
        // record is at 12, and F0FFFFFF is -16 for ObjectOffset 16. The last row has the class
        // type Box yet releases no reference: a variable or field operand has left an address on
        // the stack, so the kind decides before the type does.
        const struct {
            const char *Name;
            int Kind;
            KScriptClass *Type;
            int32_t ObjectOffset;
            bool Routed;
            std::string Code, Routes;
        } cases[] = {
            {"a string value", KOperand::OperandValue, engine.ClassString, 0, false, "51 20", "0:-4"},
            {"a string value, routed", KOperand::OperandValue, engine.ClassString, 0, true,
             "52000000 00000000 21000000 00000000", "0:R-4 8:R+0"},
            {"a string literal", KOperand::OperandConstant, engine.ClassString, 0, false, "51 20", "0:-4"},
            {"a struct with a string", KOperand::OperandValue, named, 0, false, namedFields + "54000000 08000000",
             "0:M 19:-8"},
            {"a struct with a string, routed", KOperand::OperandValue, named, 0, true,
             namedFields + "55000000 00000000 08000000", "0:M 19:R-8"},
            {"two ints", KOperand::OperandValue, FindClass(engine, u"TwoInts"), 0, false, "54000000 08000000", "0:-8"},
            {"an int literal, routed", KOperand::OperandConstant, engine.ClassInt, 0, true,
             "55000000 00000000 04000000", "0:R-4"},
            {"the pushed null", KOperand::OperandConstant, engine.ClassNull, 0, false, "54000000 04000000", "0:-4"},
            {"an address with its owner counted", KOperand::OperandVariable, engine.ClassInt, 16, false,
             "4D000000 F0FFFFFF 20", "0:-4"},
            {"an address with its owner counted, routed", KOperand::OperandField, engine.ClassInt, 16, true,
             "4E000000 00000000 F0FFFFFF 21000000 00000000", "0:R-4 12:R+0"},
            {"an address", KOperand::OperandField, engine.ClassInt, 0, false, "4F", "0:-4"},
            {"an address, routed", KOperand::OperandVariable, FindClass(engine, u"Box"), 0, true, "50000000 00000000",
             "0:R-4"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            operands.Push(c.Kind, c.Type).ObjectOffset = c.ObjectOffset;
            // The cursor is the insertion point and is advanced past what was inserted, so a
            // caller can chain several releases with the same variable.
            int32_t cursor = 0;
            ReleaseOperand(&engine, *operands.work, cursor, 0, c.Routed);
            EXPECT_EQ(operands.Code(), Squeeze(c.Code));
            EXPECT_EQ(operands.Routes(), c.Routes);
            EXPECT_EQ(cursor, operands.work->Code->End());
        }
        KHandOperands operands(engine);
        // None of these kinds can be released on its own account, so each one raises the internal
        // error whatever its type; ClassInt would be releasable under another kind.
        for (int kind : {KOperand::OperandDataPointer, KOperand::OperandMethodName, KOperand::OperandProcedureCall,
                         KOperand::OperandInvalid}) {
            operands.Push(kind, engine.ClassInt);
            int32_t cursor = 0;
            EXPECT_THROW(ReleaseOperand(&engine, *operands.work, cursor, operands.Top(), false),
                         EKUnexpectedExecutionPoint);
        }
    });
}

// The landing mark placed in front of a struct's release stays in front of its field releases, not
// beside the removal of its bytes: a route into that release drops the references the struct holds.
TEST_F(OperandReleaseTest, LandingMarkStaysInFrontOfFieldReleases) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KHandOperands operands(engine);
        operands.Push(KOperand::OperandValue, FindClass(engine, u"Named"));
        // The mark is there before the release, at the very position where the release puts its
        // own. The expected routes still hold a single M at 0, the same as for the routed struct
        // row above, and none at 19.
        operands.work->Routes->InsertMark(0);
        int32_t cursor = 0;
        ReleaseOperand(&engine, *operands.work, cursor, 0, true);
        EXPECT_EQ(operands.Routes(), "0:M 19:R-8");
    });
}

// A property or indexer operand releases what its object has on the stack: for a struct copy the
// result slot and address that the call target put above it (as many bytes as it was given), then
// the copy.
TEST_F(OperandReleaseTest, MembersReleaseTheirObjects) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *twelve = FindClass(engine, u"Twelve");
        KScriptObjRoutine *get = FindRoutine(FindClass(engine, u"Box"), u"Get");
        UString name(u"P");
        // Built by hand with a getter only. The operands below are given pointers to this property
        // and to the indexer, so both are declared outside the loop.
        KScriptClass::KProperty property;
        property.Declaration->Name = &name;
        property.Declaration->Type = engine.ClassInt;
        property.Declaration->Read = get;
        KScriptClass::KIndexer indexer;
        indexer.ValueType = engine.ClassInt;
        // The first removal is the 4-byte address plus ResultSize: 4 + 0 = 4 for the property, 4 +
        // 4 = 8 for the indexer. The second takes away the 12-byte copy and uses the routed opcode
        // 55 even though the release is asked for as plain. A static property has no object to
        // release, so nothing is emitted although a value lies beneath it.
        const struct {
            const char *Name;
            int Kind;
            uint8_t Flags;
            int32_t ResultSize;
            std::string Code;
        } cases[] = {
            {"a static property", KOperand::OperandProperty, KScriptClass::PropertyStatic, 0, ""},
            {"an assigned property", KOperand::OperandProperty, 0, 0, "54000000 04000000 55000000 00000000 0C000000"},
            {"an indexer", KOperand::OperandIndexer, 0, 4, "54000000 08000000 55000000 00000000 0C000000"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            // The result size is recorded on the object's operand, at index 0, not on the member
            // above it. The release is called for index 1 and has to look one operand down to find
            // it.
            operands.Push(KOperand::OperandValue, twelve).CallTargetResultSize = c.ResultSize;
            KOperand &member = operands.Push(c.Kind, nullptr);
            property.Flags = c.Flags;
            // Both pointers are set in every row so that one loop body serves both kinds; the
            // operand's kind tells which one counts.
            member.Member.Property = &property;
            member.Member.Indexer = &indexer;
            int32_t cursor = 0;
            ReleaseOperand(&engine, *operands.work, cursor, 1, false);
            EXPECT_EQ(operands.Code(), Squeeze(c.Code));
        }
        KHandOperands operands(engine);
        // With the indexer at index 0 there is no operand beneath it to act as the object, so the
        // lookup runs off the list and the list's own error comes out.
        operands.Push(KOperand::OperandIndexer, nullptr).Member.Indexer = &indexer;
        int32_t cursor = 0;
        EXPECT_THROW(ReleaseOperand(&engine, *operands.work, cursor, 0, false), EKListError);
    });
}

}  // namespace
