// Operands as this arguments of member calls, and the release of what was pushed.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/expressions/OperandRelease.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Box and Counter are classes, used below as references and as an embedded object. Twelve is a
// struct of three ints, 12 bytes, a size that returns in the offsets and releases expected for it.
const char *const Classes = "class Box { public int n; }\n"
                            "struct Twelve { public int a; public int b; public int c; }\n"
                            "class Counter { public int n; public Counter(int v) { n = v; } }\n";

// Two instructions of 8 bytes: the release of the reference, whose route takes 4 bytes off the
// stack, and a jump whose route changes nothing. The cases show them 8 apart, as in 16:R-4 and
// 24:R+0.
const std::string RoutedReferenceRelease = "52000000 00000000 21000000 00000000";

struct CallTargetsTest : CompiledClassesTest {};

// The release after the call goes where the caller put the landing mark, as the callers of
// InsertOperandRelease do.
TEST_F(CallTargetsTest, VariablesArePushedAsCountedReferencesOrAddresses) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        // ObjectOffset is where the variable lies in its containing object, ThisOffset where the
        // wanted part lies in the variable. For the struct at 12 the pointer steps back by 12
        // (F4FFFFFF) before the push; its part at 4 is pushed with +4, so the release has to go
        // back 12 + 4 = 16 (F0FFFFFF).
        const struct {
            const char *Name;
            KScriptClass *Type;
            uint8_t IsValue;
            int32_t ObjectOffset;
            int32_t ThisOffset;
            std::string Push, PushRoute, Release, ReleaseRoutes;
        } cases[] = {
            {"an object in a class local", box, 0, 0, 0, "16000000 00000000", "8:R+4", RoutedReferenceRelease,
             "16:M 16:R-4 24:R+0"},
            {"a base part at offset 8", box, 0, 0, 8, "17000000 00000000 08000000", "8:R+4", RoutedReferenceRelease,
             "20:M 20:R-4 28:R+0"},
            {"an embedded object", FindClass(engine, u"Counter"), 1, 0, 0, "19", "8:+4", RoutedReferenceRelease,
             "9:M 9:R-4 17:R+0"},
            {"an embedded object's base part", FindClass(engine, u"Counter"), 1, 0, 4, "1A000000 04000000", "8:+4",
             RoutedReferenceRelease, "16:M 16:R-4 24:R+0"},
            {"a struct variable inside an object", FindClass(engine, u"Twelve"), 0, 12, 0, "4A000000 F4FFFFFF 1B",
             "16:+4", "4E000000 00000000 F4FFFFFF 21000000 00000000", "17:M 17:R-4 29:R+0"},
            {"its member's part at 4", FindClass(engine, u"Twelve"), 0, 12, 4, "4A000000 F4FFFFFF 1C000000 04000000",
             "16:+4", "4E000000 00000000 F0FFFFFF 21000000 00000000", "24:M 24:R-4 36:R+0"},
            {"a struct local", engine.ClassInt, 0, 0, 0, "1B", "8:+4", "50000000 00000000", "9:M 9:R-4"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            KOperand &operand = operands.Push(KOperand::OperandVariable, c.Type, {KInstruction(KVMOp::BPOff_SetDP)});
            operand.IsValue = c.IsValue;
            operand.ObjectOffset = c.ObjectOffset;
            const int slot = 0;
            // False means that no result slot was put beneath the address or reference; the result
            // size of 4 is only noted in the operand.
            EXPECT_FALSE(PushCallTarget(&engine, *operands.work, operand, c.ThisOffset, 4));
            // The first 8 bytes are the operand's own BPOff_SetDP.
            EXPECT_EQ(operands.Code(8), Squeeze(c.Push));
            EXPECT_EQ(operands.Routes(), c.PushRoute);
            EXPECT_EQ(operand.AddressPushed, 1);
            EXPECT_EQ(operand.CallTargetResultSize, 4);

            // Copied now, because the release moves operand.CodePosition on to the end of the
            // code, as the last check of the loop shows.
            const int32_t pushed = operand.CodePosition;
            // The mark goes in before the release adds its routes, so M precedes R-4 at the same
            // position.
            operands.work->Routes->InsertMark(pushed);
            ReleaseAccessorObject(&engine, *operands.work, operand.CodePosition, slot, c.ThisOffset);
            EXPECT_EQ(operands.Code(pushed), Squeeze(c.Release));
            EXPECT_EQ(operands.Routes(), c.PushRoute + " " + c.ReleaseRoutes);
            EXPECT_EQ(operand.CodePosition, operands.work->Code->End());
        }
        KHandOperands operands(engine);
        KOperand &used = operands.Push(KOperand::OperandVariable, box);
        // An operand whose address is already on the stack cannot be pushed again as a value.
        // EmitOperandPush reports a compile error instead, whose Russian text tells the user to
        // write '=' separately.
        used.AddressPushed = 1;
        EXPECT_EQ(ReportedError(engine, [&] { EmitOperandPush(&engine, *operands.work, used, 0); }),
                  u"Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
                  u"Пока используйте операцию '=' отдельно.");
    });
}

// A value on the stack stays where it is: a reference is tested for null (routed) and moves to the
// member's part, a struct value gets a result slot and its address above it, and after the call
// both go before the value.
TEST_F(CallTargetsTest, ValuesOnTheStackAndThisStayWhereTheyAre) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        // For a struct value the address is taken first, 12 bytes below the stack top (F4FFFFFF),
        // or 8 for the part at 4 (F8FFFFFF); once the result slot is reserved, that distance would
        // be wrong. The release drops slot and address together, 4 + 4 = 8 bytes, or 4 with
        // nothing to return, and then the struct's 12. An empty slot still emits its instruction
        // but has no route entry.
        const struct {
            const char *Name;
            int Kind;
            KScriptClass *Type;
            int32_t ThisOffset, ResultSize;
            bool Beneath;
            std::string Push, PushRoutes, Release;
        } cases[] = {
            {"a struct value from a call", KOperand::OperandValue, FindClass(engine, u"Twelve"), 0, 4, true,
             "07000000 F4FFFFFF 3B000000 04000000 1B", "16:+4 24:+4", "54000000 08000000 55000000 00000000 0C000000"},
            {"its member's part at 4 with nothing to return", KOperand::OperandValue, FindClass(engine, u"Twelve"), 4,
             0, true, "07000000 F8FFFFFF 3B000000 00000000 1B", "24:+4",
             "54000000 04000000 55000000 00000000 0C000000"},
            {"a reference value", KOperand::OperandValue, FindClass(engine, u"Box"), 0, 4, false, "0D000000 00000000",
             "8:R+0", RoutedReferenceRelease},
            {"a reference value's base part", KOperand::OperandValue, FindClass(engine, u"Box"), 8, 4, false,
             "0D000000 00000000 4B000000 08000000", "8:R+0", RoutedReferenceRelease},
            {"this", KOperand::OperandDataPointer, FindClass(engine, u"Box"), 0, 4, false, "1B", "8:+4",
             "50000000 00000000"},
            {"this's base part", KOperand::OperandDataPointer, FindClass(engine, u"Box"), 8, 4, false,
             "1C000000 08000000", "8:+4", "50000000 00000000"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            KOperand &operand = operands.Push(c.Kind, c.Type, {KInstruction(KVMOp::PushNulls)});  // its code
            // Set for all cases, this included, so that the check below can see PushCallTarget
            // clear it for a data pointer.
            operand.IsValue = 1;
            const int slot = 0;
            // True only for the struct values, even when the slot is empty; a reference or this
            // gets no slot from this call.
            EXPECT_EQ(PushCallTarget(&engine, *operands.work, operand, c.ThisOffset, c.ResultSize), c.Beneath);
            EXPECT_EQ(operands.Code(8), Squeeze(c.Push));
            EXPECT_EQ(operands.Routes(), c.PushRoutes);
            EXPECT_EQ(operand.CallTargetResultSize, c.ResultSize);
            if (c.Kind == KOperand::OperandDataPointer) {
                EXPECT_EQ(operand.IsValue, 0);
                EXPECT_EQ(operand.AddressPushed, 1);
            }
            const int32_t pushed = operand.CodePosition;
            // No mark is inserted here, and only the code of the release is compared, not its
            // routes.
            ReleaseAccessorObject(&engine, *operands.work, operand.CodePosition, slot, c.ThisOffset);
            EXPECT_EQ(operands.Code(pushed), Squeeze(c.Release));
        }
        // A member not yet made a value (MaterializeCallTarget) is refused like a method name.
        KHandOperands operands(engine);
        // The operands have a null type and no code, so the kind has to be refused before the type
        // is used.
        for (int kind : {KOperand::OperandMethodName, KOperand::OperandProcedureCall, KOperand::OperandInvalid,
                         KOperand::OperandField, KOperand::OperandProperty, KOperand::OperandIndexer}) {
            KOperand &operand = operands.Push(kind, nullptr);
            EXPECT_THROW(PushCallTarget(&engine, *operands.work, operand, 0, 4), EKUnexpectedExecutionPoint);
        }
    });
}

}  // namespace
