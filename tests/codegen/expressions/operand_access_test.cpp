// Operands finished for their consumers: values, addresses, and the refusals.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandClasses.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Each class stands for one way of being stored. Box lives behind a reference. Triple is a 12-byte
// struct (4 for the reference, 4 for each int) whose copy has to count that reference, while
// Twelve has the same size with nothing to count. Counter serves as the type of an object embedded
// in another, which the tables mark with IsValue 1.
const char *const Classes = "class Box { public int n; }\n"
                            "struct Triple { public Box r; public int a; public int b; }\n"
                            "struct Twelve { public int a; public int b; public int c; }\n"
                            "class Counter { public int n; public Counter(int v) { n = v; } }\n";

// Its operand stays 0, hence BP+0. The instruction takes 8 bytes, so code added behind it starts
// at position 8 in the expected routes.
const KInstruction SetDPToLocal = KInstruction(KVMOp::BPOff_SetDP);

// A range over "h.c" for the messages that quote an operand.
const char16_t *const HC = u"h.c";
// Both ends point into the same literal, three characters apart, so a message quoting the range
// shows exactly h.c.
const KScriptLexeme HCRange{{HC, 0, 3, 5}, {HC + 3, 0, 3, 8}};

struct OperandAccessTest : CompiledClassesTest {};

// The operands are made by hand rather than compiled from source, so each row fixes only the
// fields that decide the outcome: kind, type, IsValue, ObjectOffset and the argument modifier.
TEST_F(OperandAccessTest, VariablesConstantsAndThisBecomeValuesOrAddresses) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        KScriptClass *triple = FindClass(engine, u"Triple");
        KScriptClass *twelve = FindClass(engine, u"Twelve");
        KScriptClass *counter = FindClass(engine, u"Counter");
        // Modifier -1 asks for a value; 37 and 38 ask for an address, as ref and out arguments do.
        // In the out row 1B pushes the address and 4A carries F0FFFFFF, which is -16: the way back
        // from the address to the start of the object that holds it, 16 being the row's
        // ObjectOffset. The struct local is copied with size 0C (12) before 49 counts its
        // reference. Null stays a constant even under modifier 37: a zero is pushed and
        // AddressPushed stays 0.
        const struct {
            const char *Name;
            int Kind;
            KScriptClass *Type;
            uint8_t IsValue;
            int32_t ObjectOffset;
            int Modifier;
            bool LocalCode;  // the operand's code sets DP to the local at BP+0 (8 bytes)
            std::string Added;
            std::string Routes;
            int KindAfter;
            uint8_t AddressPushed;
        } cases[] = {
            {"local int", KOperand::OperandVariable, engine.ClassInt, 0, 0, -1, true, "39000000 04000000", "8:+4",
             KOperand::OperandValue, 0},
            {"local of a class", KOperand::OperandVariable, box, 0, 0, -1, true, "18", "8:+4", KOperand::OperandValue,
             0},
            {"struct local counts its reference", KOperand::OperandVariable, triple, 0, 0, -1, true,
             "39000000 0C000000 49000000 00000000", "8:+12", KOperand::OperandValue, 0},
            {"ref argument of a local", KOperand::OperandVariable, engine.ClassInt, 0, 0, 37, true, "1B", "8:+4",
             KOperand::OperandVariable, 1},
            {"out argument inside an object", KOperand::OperandVariable, engine.ClassInt, 0, 16, 38, true,
             "1B 4A000000 F0FFFFFF", "8:+4", KOperand::OperandVariable, 1},
            {"embedded object, counted through its own block", KOperand::OperandVariable, counter, 1, 0, -1, true, "19",
             "8:+4", KOperand::OperandValue, 0},
            {"the null literal", KOperand::OperandConstant, engine.ClassNull, 0, 0, 37, false, "3D000000 00000000",
             "0:+4", KOperand::OperandConstant, 0},
            {"this of a class", KOperand::OperandDataPointer, box, 1, 0, -1, false, "19", "0:+4",
             KOperand::OperandValue, 0},
            {"this of a struct", KOperand::OperandDataPointer, twelve, 1, 0, -1, false, "39000000 0C000000", "0:+12",
             KOperand::OperandValue, 0},
            {"a value", KOperand::OperandValue, engine.ClassInt, 0, 0, -1, false, "", "", KOperand::OperandValue, 0},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            KOperand &operand =
                c.LocalCode ? operands.Push(c.Kind, c.Type, {SetDPToLocal}) : operands.Push(c.Kind, c.Type);
            operand.IsValue = c.IsValue;
            operand.ObjectOffset = c.ObjectOffset;
            int slot = operands.Top();
            MaterializeOperand(&engine, *operands.work, slot, c.Modifier);
            EXPECT_EQ(slot, 0);
            // Only what was added is compared, so the 8 bytes that set DP are skipped. Routes are
            // still counted from the start of all the code, which is why local rows expect 8:+4
            // and the others 0:+4.
            const int32_t prefix = c.LocalCode ? 8 : 0;
            EXPECT_EQ(operands.Code(prefix), Squeeze(c.Added));
            EXPECT_EQ(operands.Routes(), c.Routes);
            const KOperand &after = operands.At(0);
            EXPECT_EQ(after.Kind, c.KindAfter);
            EXPECT_EQ(after.AddressPushed, c.AddressPushed);
            EXPECT_EQ(after.IsValue, IsValueClass(c.Type) ? c.IsValue : 0);  // a reference held in place is now counted
            // The operand's range grows to take in the added code: its start stays put and
            // CodePosition moves to the very end, where code for the next operand can follow.
            EXPECT_EQ(after.StartPosition, 0);
            EXPECT_EQ(after.CodePosition, operands.work->Code->End());
        }
    });
}

// A field reached through an object: its value or address goes into a slot reserved beneath the
// object's code, filled while DP is at the field, before the object is released.
TEST_F(OperandAccessTest, FieldsFillASlotBeneathTheirObject) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *triple = FindClass(engine, u"Triple");
        // 16 bytes in all: 8 for the push that stands for the object, 8 to move DP to the field at
        // offset 8.
        const std::string object = "3D000000 00000000 0A000000 08000000";  // push, DP to the field
        // Two one-byte instructions that drop the object. Code that reads the field has to come
        // before them, while the object is still held.
        const std::string release = "51 20";
        // Access follows from the pieces. For the struct field it is 8 (slot) + 16 (object) + 16
        // (copy and count) = 40; for the out argument 8 + 16 + 1 + 8 = 33; for the two references
        // 8 + 16 + 1 = 25. The F8FFFFFF in the out row is -8, the field's ObjectOffset negated.
        const struct {
            const char *Name;
            KScriptClass *Type;
            uint8_t IsValue;
            int Modifier;
            std::string Slot, AtField;
            int32_t Access;  // AccessPosition afterwards
        } cases[] = {
            {"a struct field by value", triple, 0, -1, "3B000000 0C000000", "36000000 0C000000 49000000 00000000", 40},
            {"an out argument", engine.ClassInt, 0, 38, "3B000000 04000000", "2B 4A000000 F8FFFFFF", 33},
            {"a reference by value", FindClass(engine, u"Box"), 0, -1, "3B000000 04000000", "26", 25},
            {"an embedded object by value", FindClass(engine, u"Counter"), 1, -1, "3B000000 04000000", "27", 25},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            // The trailing 2 is the length of the release at the end of the code, so the access
            // position starts out between the DP move and the release.
            KOperand &field =
                operands.Push(KOperand::OperandField, c.Type,
                              {KInstruction(KVMOp::PushInt), KInstruction(KVMOp::DPOff_SetDP).Set(4, 8),
                               KInstruction(KVMOp::SL_SafeRefRemove_1), KInstruction(KVMOp::DestructorTail_2)},
                              2);
            field.IsValue = c.IsValue;
            field.ObjectOffset = 8;
            int slot = 0;
            MaterializeOperand(&engine, *operands.work, slot, c.Modifier);
            EXPECT_EQ(operands.Code(), Squeeze(c.Slot + object + c.AtField + release));
            // Only the struct by value needs 12 bytes of room; an address or a reference takes 4.
            // The record sits at 0 because the slot is reserved in front of the object's code.
            EXPECT_EQ(operands.Routes(), c.Modifier == -1 && c.Type == triple ? "0:+12" : "0:+4");
            EXPECT_EQ(field.StartPosition, 0);
            EXPECT_EQ(field.AccessPosition, c.Access);
            // The two bytes of the release still follow the access position after the insertions,
            // so CodePosition is always 2 further.
            EXPECT_EQ(field.CodePosition, c.Access + 2);
            // A field read by value becomes an ordinary value, but one passed by address keeps its
            // kind: what lies on the stack is then an address, and releasing it depends on that.
            EXPECT_EQ(field.Kind, c.Modifier == -1 ? KOperand::OperandValue : KOperand::OperandField);
            EXPECT_EQ(field.IsValue, 0);
        }
    });
}

TEST_F(OperandAccessTest, UsedAddressesAndEmbeddedObjectsByReferenceAreRefused) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        // The two refusals differ in cause: this one answers an operand whose address is already
        // pushed, the other an embedded object passed by ref or out.
        const std::u16string again = u"Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. "
                                     u"Пока используйте операцию '=' отдельно.";
        const std::u16string embedded = u"Нельзя передать по ссылке поле 'h.c' объединенное с классом";
        KScriptClass *counter = FindClass(engine, u"Counter");
        const struct {
            const char *Name;
            int Kind;
            uint8_t AddressPushed;
            int Modifier;
            const std::u16string &Message;
        } cases[] = {
            {"a variable used again", KOperand::OperandVariable, 1, -1, again},
            {"a field used again", KOperand::OperandField, 1, 37, again},
            {"an embedded variable by reference", KOperand::OperandVariable, 0, 37, embedded},
            {"an embedded field by reference", KOperand::OperandField, 0, 38, embedded},
        };
        // Every row has IsValue 1 and the embedded type, so the second row, with modifier 37,
        // meets both conditions. It expects the first message, which fixes the order: the pushed
        // address is checked before the embedding.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            KOperand &operand = operands.Push(c.Kind, counter, {SetDPToLocal}, 1);
            operand.SourceRange = HCRange;
            operand.IsValue = 1;
            operand.AddressPushed = c.AddressPushed;
            int slot = 0;
            EXPECT_EQ(ReportedError(engine, [&] { MaterializeOperand(&engine, *operands.work, slot, c.Modifier); }),
                      c.Message);
        }
        KHandOperands operands(engine);
        // These kinds have nothing to turn into a value or address, so reaching them is an
        // internal error, not a message about the source. The type is null, so the kind alone has
        // to decide. Operands pile up in one list, and Top() picks the newest.
        for (int kind : {KOperand::OperandMethodName, KOperand::OperandProcedureCall, KOperand::OperandInvalid}) {
            operands.Push(kind, nullptr);
            int slot = operands.Top();
            EXPECT_THROW(MaterializeOperand(&engine, *operands.work, slot, -1), EKUnexpectedExecutionPoint);
        }
    });
}

}  // namespace
