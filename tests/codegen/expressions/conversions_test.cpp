// Conversions of a compiled operand to a parameter's class: retyping, the base part of an object
// and cast routines, checked on the code they leave in the operand's work.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/LibraryCall.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/InsertCursor.h"
#include "codegen/expressions/Conversions.h"
#include "model/ClassQueries.h"
#include "model/LocalVars.h"

namespace {
using KOperand = KBuildParsingWork::KEmulatorItem;
constexpr int None = KScriptLocalVars::ModifierNone;

const char *const Classes =
    "class Base { public int b; } class Derived : Base { }\n"
    "class Top { public int t; } class L : Top { } class R : Top { } class Twice : L, R { }\n"
    "class A { public int a; } class C { public int c; } class B : C, Top { } class E : A, B { }\n"
    "class N {\n"
    "  public static int operator (N n) library \"tl\" method \"ToInt\";\n"
    "  static int F() library \"tl\" method \"F\";\n"
    "}\n"
    "class M { public static int operator (M m) { return (1); } }\n";

std::string PushInt(int value) { return "3D000000 " + Word(value); }

struct ConversionsTest : CompiledClassesTest {};

TEST_F(ConversionsTest, AReferenceMovesToTheBasePartRightAfterItsCode) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *base = FindClass(engine, u"Base");
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandValue, FindClass(engine, u"Derived"), {KInstruction(KVMOp::PushInt).Set(4, 1)});
        // Code behind the operand (an operator's call) stays behind the moved reference.
        AppendInstruction(*ops.work->Code, ops.work->Routes.get(), KInstruction(KVMOp::PushInt).Set(4, 2));
        ConvertToClass(&engine, *ops.work, ops.Top(), None, base, None);
        EXPECT_EQ(ops.Code(), Squeeze(PushInt(1) + "4B000000 00000000" + PushInt(2)));
        EXPECT_EQ(ops.At(ops.Top()).CodePosition, 16);
        EXPECT_EQ(ops.At(ops.Top()).StaticType, base);
        EXPECT_EQ(ops.At(ops.Top()).Kind, KOperand::OperandValue);

        // A base reached only through a second parent's parent: the offsets along the path add up.
        KScriptClass *e = FindClass(engine, u"E");
        KScriptClass *b = FindClass(engine, u"B");
        KScriptClass *top = FindClass(engine, u"Top");
        int bInE = -1, topInB = -1, unused = -1;
        FindBaseClassOffsets(*e, b, &bInE, &unused);
        FindBaseClassOffsets(*b, top, &topInB, &unused);
        ASSERT_GT(bInE, 0);
        ASSERT_GT(topInB, 0);
        KHandOperands path(engine);
        path.Push(KOperand::OperandValue, e, {KInstruction(KVMOp::PushInt).Set(4, 1)});
        ConvertToClass(&engine, *path.work, path.Top(), None, top, None);
        EXPECT_EQ(path.Code(), Squeeze(PushInt(1) + "4B000000" + Word(bInE + topInB)));
    });
}

TEST_F(ConversionsTest, ABaseInheritedTwiceIsAmbiguous) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandValue, FindClass(engine, u"Twice"), {KInstruction(KVMOp::PushInt)});
        EXPECT_EQ(
            ReportedError(
                engine, [&] { ConvertToClass(&engine, *ops.work, ops.Top(), None, FindClass(engine, u"Top"), None); }),
            u"Нельзя выполнить однозначное приведение типа 'Twice' к типу 'Top' из-за неоднократного "
            u"наследования");
    });
}

// The root object class, the object pointer class and null take an operand as it is.
TEST_F(ConversionsTest, RetypingLeavesTheCodeAndTheKind) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *intPointer = KScriptClass::GetPointerType(engine.ClassInt, &engine);
        const struct {
            int Kind;
            KScriptClass *From;
            int Modifier;
            KScriptClass *To;
            KScriptClass *Typed;
        } cases[] = {
            {KOperand::OperandValue, FindClass(engine, u"Derived"), None, engine.ClassObject, engine.ClassObject},
            {KOperand::OperandValue, intPointer, None, engine.ClassObjectPointer, engine.ClassObjectPointer},
            // A pointer variable passed by reference stays a variable: its release gives back what it holds.
            {KOperand::OperandVariable, intPointer, KScriptLocalVars::ModifierRef, engine.ClassObjectPointer,
             engine.ClassObjectPointer},
            {KOperand::OperandValue, engine.ClassNull, None, FindClass(engine, u"Base"), engine.ClassNull},
            {KOperand::OperandValue, engine.ClassNull, None, intPointer, engine.ClassNull},
            {KOperand::OperandValue, engine.ClassInt, None, engine.ClassInt, engine.ClassInt},
        };
        for (const auto &c : cases) {
            KHandOperands ops(engine);
            ops.Push(c.Kind, c.From, {KInstruction(KVMOp::PushInt)});
            const int targetModifier = c.Modifier;
            ConvertToClass(&engine, *ops.work, ops.Top(), c.Modifier, c.To, targetModifier);
            EXPECT_EQ(ops.Code(), Squeeze(PushInt(0)));
            EXPECT_EQ(ops.At(ops.Top()).Kind, c.Kind);
            EXPECT_EQ(ops.At(ops.Top()).StaticType, c.Typed);
        }
    });
}

// An int for a double: a result slot of 8 bytes beneath the int's code, the built-in cast behind
// it, then the int's routed release; the operand stands for the double.
TEST_F(ConversionsTest, ACastRoutineConvertsIntoAReservedSlot) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandValue, engine.ClassInt, {KInstruction(KVMOp::PushInt).Set(4, 5)});
        ConvertToClass(&engine, *ops.work, ops.Top(), None, engine.ClassDouble, None);
        EXPECT_EQ(ops.Code(), Squeeze("3B000000 08000000" + PushInt(5) + "6D" + "55000000 00000000 04000000"));
        EXPECT_EQ(ops.Routes(), "0:+8 17:M 17:R-4");
        const KOperand &converted = ops.At(ops.Top());
        EXPECT_EQ(converted.StaticType, engine.ClassDouble);
        EXPECT_EQ(converted.Kind, KOperand::OperandValue);
        EXPECT_EQ(converted.CodePosition, ops.work->Code->End());
    });
}

// A native cast inserted in front of a native call already in the code: both positions stay in the
// library list, in order.
TEST_F(ConversionsTest, ANativeCastKeepsTheLibraryListInOrder) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *n = FindClass(engine, u"N");
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandValue, n, {KInstruction(KVMOp::PushInt)});
        int32_t end = ops.work->Code->End();
        const int32_t call = end;
        EmitLibraryCall(&engine, *ops.work, KInsertCursor(end), FindRoutine(n, u"F"));
        ops.work->Code->AddPostLink(KBytecode::PostLinkLibrary, call);
        ConvertToClass(&engine, *ops.work, ops.Top(), None, engine.ClassInt, None);
        const KList<int32_t, int> &library = ops.work->Code->PostLinks[KBytecode::PostLinkLibrary];
        ASSERT_EQ(library.Count(), 2);
        EXPECT_EQ(library[0], 16);  // behind the result slot and the operand's push
        EXPECT_GT(library[1], library[0]);
        EXPECT_EQ(ops.work->Code->Block()[library[1]], 97);
        EXPECT_EQ(ops.work->Code->Block()[library[0]], 97);
    });
}

// A cast with a body is called like any routine: its position stands in the routine list, and the
// reference it was given is released routed behind it.
TEST_F(ConversionsTest, ACastWithABodyIsCalled) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *m = FindClass(engine, u"M");
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandValue, m, {KInstruction(KVMOp::PushInt)});
        ConvertToClass(&engine, *ops.work, ops.Top(), None, engine.ClassInt, None);
        const KScriptObjRoutine *cast = FindCastOperator(m, engine.ClassInt);
        ASSERT_NE(cast, nullptr);
        const std::string call =
            "56000000" + Word(engine.Codegen->LinkTargets.Routines.IndexOf(const_cast<KScriptObjRoutine *>(cast)));
        EXPECT_EQ(ops.Code(), Squeeze("3B000000 04000000" + PushInt(0) + call + "52000000 00000000 21000000 00000000"));
        const KList<int32_t, int> &routines = ops.work->Code->PostLinks[KBytecode::PostLinkRoutine];
        ASSERT_EQ(routines.Count(), 1);
        EXPECT_EQ(routines[0], 16);
    });
}

}  // namespace
