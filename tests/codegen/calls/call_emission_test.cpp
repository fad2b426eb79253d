// Call emission: argument works converted and spliced in, the call instruction of each kind of
// routine, the exception check and the arguments' releases; and the call on an object with its
// result slot beneath the object.
#include <gtest/gtest.h>

#include <utility>

#include "CompiledProgramFixture.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/calls/CallWithTemporary.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "model/MemberLookup.h"
#include "model/ParsedType.h"
#include "semantics/NameResolution.h"

namespace {
using KOperand = KBuildParsingWork::KEmulatorItem;
using L = KScriptLookup;

// S and Z are static calls with and without arguments, D takes an int that must become a double, Q
// takes an address, N is native, V has a table slot, and M and P are called on an object with and
// without a result. The indexer of W has a write accessor only.
const char *const Program = "class Program {\n"
                            "  static S(int a, int b) { }\n"
                            "  static Z() { }\n"
                            "  static D(double d) { }\n"
                            "  static Q(ref int x) { }\n"
                            "  static int N(int a) library \"tl\" method \"N\";\n"
                            "  public virtual V(int a) { }\n"
                            "  public int M() { return (1); }\n"
                            "  public P() { }\n"
                            "}\n"
                            "class Derived : Program { }\n"
                            "class W { public int operator[int i] { write { } } }\n";

// Opcode and value take four bytes each, low byte first: PushInt(2) is 3D000000 02000000. Every
// such push is therefore 8 bytes long, which is where the positions 8, 16 and 24 in the tests come
// from.
std::string PushInt(int value) { return "3D000000" + Word(value); }

class CallEmissionTest : public CompiledProgramTest {
protected:
    // Gives the calling work one argument work per value, each pushed by PushInt.
    static KBuildParsingWork *Arguments(KHandOperands &calling,
                                        std::initializer_list<std::pair<KScriptClass *, int>> values) {
        KScriptEngine &engine = calling.engine;
        // The works are added to the calling work in the order of the values, and selection and
        // emission both read them from there, so this has to run before Selected.
        KBuildParsingWork *work = calling.work;
        for (const auto &value : values) {
            KBuildParsingWork *argument = engine.Codegen->WorksPool.TakeWork();
            KOperand operand;
            operand.Kind = KOperand::OperandValue;
            operand.StaticType = value.first;
            operand.IsValue = 1;
            // The instruction and its stack change are recorded together. The +4 entries that the
            // route checks expect for the pushes start here, and each later release has to balance
            // one of them.
            AppendInstruction(*argument->Code, argument->Routes.get(),
                              KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, value.second),
                              KWindRecord::StackChange(4));
            // Read only after the append, so that it marks the end of the argument's code: 8 for a
            // single PushInt.
            operand.CodePosition = argument->Code->End();
            argument->Operands.Add(operand);
            work->SubWorks.Add(argument);
        }
        return work;
    }
    // The member `name` of `type` selected for the work's arguments.
    static L Selected(KScriptEngine &engine, KBuildParsingWork &work, KScriptClass *type, const char16_t *name,
                      int wanted = KWantedMember::Method, int accessMode = ResolveModeOperand,
                      bool throughType = false) {
        L cursor;
        const KScriptLexeme range = RangeAt(name);
        // The lookup by name fills the cursor first, then the selection narrows it by the
        // arguments in the work. ThroughType is set between the two, so that the selection sees
        // it.
        FindMember(cursor, type, range);
        cursor.ThroughType = throughType ? 1 : 0;
        SelectMember(&engine, work, range, wanted, accessMode, type, cursor, range, range);
        return cursor;
    }
    static std::string CallOf(KScriptEngine &engine, KScriptClass *type, const char16_t *name) {
        // The operand of a direct call is the routine's index in the link targets, not an address.
        // The index is looked up instead of being written into the expected text, and the tests
        // ask for it after the emission.
        return "56000000" + Word(engine.Codegen->LinkTargets.Routines.IndexOf(FindRoutine(type, name)));
    }
};

TEST_F(CallEmissionTest, ArgumentsCallAndReleasesLastFirst) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *program = FindClass(engine, u"Program");
        KHandOperands calling(engine);
        KBuildParsingWork *work = Arguments(calling, {{engine.ClassInt, 1}, {engine.ClassInt, 2}});
        L cursor = Selected(engine, *work, program, u"S");
        EmitMemberCall(&engine, work, cursor, true);
        // The pushes lie at 0 and 8, the call at 16 and the releases at 24 and 32. The first
        // release (54) drops argument 2; the last one (55) drops argument 1 and also carries the
        // exception check, hence its extra operand, a jump distance still zero here.
        EXPECT_EQ(Hex(*work->Code), Squeeze(PushInt(1) + PushInt(2) + CallOf(engine, program, u"S") +
                                            "54000000 04000000" + "55000000 00000000 04000000"));
        // Each release starts at a mark, and the mark comes before the stack change at the same
        // position. Only the last change is a route (R-4), because only that instruction can jump.
        // The changes add up to zero: 4 + 4 - 4 - 4.
        EXPECT_EQ(calling.Routes(), "0:+4 8:+4 24:M 24:-4 32:M 32:R-4");
        // The post-link entry is the position of the call instruction itself, right after two
        // pushes of 8 bytes, and not that of its operand at 20.
        EXPECT_EQ(work->Code->PostLinks[KBytecode::PostLinkRoutine][0], 16);
        EXPECT_EQ(work->SubWorks.Count(), 0);
        // Top is 0 and not -1 because the calling work is still out; KHandOperands returns it at
        // the end of the scope.
        EXPECT_EQ(engine.Codegen->WorksPool.Top(), 0);  // the argument works went back
    });
}

// Without arguments the check of a pending exception is an ExceptionJump of its own.
TEST_F(CallEmissionTest, ACallWithoutArgumentsChecksWithAnExceptionJump) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *program = FindClass(engine, u"Program");
        KHandOperands calling(engine);
        L cursor = Selected(engine, *calling.work, program, u"Z");
        EmitMemberCall(&engine, calling.work, cursor, true);
        EXPECT_EQ(calling.Code(), Squeeze(CallOf(engine, program, u"Z") + "58000000 00000000"));
        // With no argument to drop, the jump follows the 8-byte call and its route leaves the
        // stack depth as it is.
        EXPECT_EQ(calling.Routes(), "8:R+0");

        KHandOperands unchecked(engine);
        cursor = Selected(engine, *unchecked.work, program, u"Z");
        // With the last parameter false the check is left out altogether, so the code is the call
        // alone.
        EmitMemberCall(&engine, unchecked.work, cursor, false);
        EXPECT_EQ(unchecked.Code(), Squeeze(CallOf(engine, program, u"Z")));
    });
}

// A virtual method goes through the object's table (no post-link entry) unless the selection made
// the call direct; an intrinsic member writes its own instruction; a native method is a CallLibrary
// in the library list; an int for a double is converted in its argument work.
TEST_F(CallEmissionTest, EveryKindOfRoutineHasItsCall) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *program = FindClass(engine, u"Program");
        {
            KHandOperands calling(engine);
            Arguments(calling, {{engine.ClassInt, 1}});
            L cursor = Selected(engine, *calling.work, program, u"V", KWantedMember::Method, ResolveModeMember);
            ASSERT_EQ(cursor.Kind, KindVirtualMethod);
            // The cast down to the virtual envelope holds only for a cursor of KindVirtualMethod,
            // so the kind is asserted, not just expected, before it.
            const auto &slot = *static_cast<KScriptClass::KRtti::KVirtualRoutineEnvelop *>(
                static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found));
            const KScriptObjRoutine *virtualMethod = slot.Routine;
            EmitMemberCall(&engine, calling.work, cursor, true);
            ASSERT_EQ(virtualMethod->At(0).Modifier, KScriptLocalVars::ModifierThis);
            EXPECT_EQ(virtualMethod->At(0).FrameOffset, -16);
            // The virtual call names no routine: its operands are the frame offset of the this
            // parameter, through which the object is found, and the slot in that object's table.
            // The test pushes no object, so the only release is that of the int argument.
            EXPECT_EQ(calling.Code(), Squeeze(PushInt(1) + "5F000000" + Word(-16) + Word(slot.SlotIndex) +
                                              "55000000 00000000 04000000"));
            EXPECT_EQ(calling.work->Code->PostLinks[KBytecode::PostLinkRoutine].Count(), 0);
        }
        {
            KHandOperands calling(engine);
            Arguments(calling, {{engine.ClassInt, 1}});
            // The same V as above, but selected through the type: the cursor becomes KindMethod,
            // and the call names the routine by index (56) and needs a post-link entry again.
            L cursor = Selected(engine, *calling.work, program, u"V", KWantedMember::Method, ResolveModeOperand, true);
            ASSERT_EQ(cursor.Kind, KindMethod);
            EmitMemberCall(&engine, calling.work, cursor, true);
            KScriptObjRoutine *direct = static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found)->Routine;
            EXPECT_EQ(calling.Code(),
                      Squeeze(PushInt(1) + "56000000" + Word(engine.Codegen->LinkTargets.Routines.IndexOf(direct)) +
                              "55000000 00000000 04000000"));
            EXPECT_EQ(calling.work->Code->PostLinks[KBytecode::PostLinkRoutine][0], 8);
        }
        {
            KHandOperands calling(engine);
            Arguments(calling, {{engine.ClassInt, 1}, {engine.ClassInt, 2}});
            // RangeAt keeps pointers into the text, so the string is a named local that outlives
            // the ranges and the cursor's use of them.
            const std::u16string plus = u"+";
            L cursor;
            // No class is given and the cursor is empty: the two int arguments alone lead to the
            // operator.
            SelectMember(&engine, *calling.work, RangeAt(plus.c_str()), KWantedMember::Operator, ResolveModeOperand,
                         nullptr, cursor, RangeAt(plus.c_str()), RangeAt(plus.c_str()));
            EmitMemberCall(&engine, calling.work, cursor, false);
            // The operator is the single byte 7F in the place of a call, without operands. The
            // check is off, so both arguments go with the plain release (54), 4 bytes each.
            EXPECT_EQ(calling.Code(),
                      Squeeze(PushInt(1) + PushInt(2) + "7F" + "54000000 04000000" + "54000000 04000000"));
        }
        {
            KHandOperands calling(engine);
            Arguments(calling, {{engine.ClassInt, 7}});
            L cursor = Selected(engine, *calling.work, program, u"N");
            EmitMemberCall(&engine, calling.work, cursor, true);
            const KList<int32_t, int> &library = calling.work->Code->PostLinks[KBytecode::PostLinkLibrary];
            ASSERT_EQ(library.Count(), 1);
            EXPECT_EQ(library[0], 8);
            // Only the opcode byte is compared, 97 being hex 61; it follows the 8-byte push, at
            // the position the library list holds.
            EXPECT_EQ(calling.work->Code->Block()[8], 97);
        }
        {
            KHandOperands calling(engine);
            Arguments(calling, {{engine.ClassInt, 5}});
            L cursor = Selected(engine, *calling.work, program, u"D");
            EmitMemberCall(&engine, calling.work, cursor, true);
            // Room for the double (8 bytes) is reserved before the int is pushed, so that the
            // result of the conversion (6D) lies beneath the int. Dropping the int's 4 bytes then
            // leaves the double on top as the argument. That drop takes the exception of the
            // conversion, and the release after the call takes the call's own and drops 8 bytes.
            EXPECT_EQ(calling.Code(), Squeeze("3B000000 08000000" + PushInt(5) + "6D" + "55000000 00000000 04000000" +
                                              CallOf(engine, program, u"D") + "55000000 00000000 08000000"));
        }
    });
}

// A write-only indexer's arguments pair with its index parameters; the implicit value is no
// argument.
TEST_F(CallEmissionTest, AWriteOnlyIndexerConvertsItsIndexArguments) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *w = FindClass(engine, u"W");
        KHandOperands calling(engine);
        Arguments(calling, {{engine.ClassInt, 3}});
        L cursor;
        // The cursor is filled by hand, since an indexer has no name to look up; the index is that
        // of the last one W declares.
        cursor.Kind = KindIndexer;
        cursor.Class = w;
        cursor.Index = w->Indexers.Count() - 1;
        const std::u16string none;
        SelectMember(&engine, *calling.work, RangeAt(none.c_str()), KWantedMember::Indexer, ResolveModeNone, w, cursor,
                     RangeAt(none.c_str()), RangeAt(none.c_str()));
        ConvertCallArguments(&engine, calling.work, cursor);
        ReleaseArgumentWorks(&engine, calling.work, calling.work, true);
        // An int index for an int parameter needs no conversion, so the push comes out unchanged.
        // No call is emitted between the two steps, so the release of its 4 bytes follows at once.
        EXPECT_EQ(calling.Code(), Squeeze(PushInt(3) + "55000000 00000000 04000000"));
    });
}

// obj.M() on a class local: the result slot beneath the object's code, the counted reference pushed
// (routed), the call, then the routed release of the reference, which takes the call's exception.
TEST_F(CallEmissionTest, ACallOnAnObjectReservesItsResultBeneathTheObject) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *program = FindClass(engine, u"Program");
        KScriptParsedExp expression;
        const KScriptLexeme open = RangeAt(u"("), close = RangeAt(u")");
        // An empty argument list, "()", built directly as parsed items.
        expression.Append<KScriptParsedExp::KSeqItemMethodArgsBegin>(open).Modifier = -1;
        expression.Append<KScriptParsedExp::KSeqItemArgsEnd>(close);
        for (const bool function : {true, false}) {
            SCOPED_TRACE(function ? "function" : "procedure");
            KHandOperands ops(engine);
            // The object's own code sets the data pointer to the local at frame offset -16; Set(4,
            // ...) writes the operand that follows the 4-byte opcode, which gives 06000000
            // F0FFFFFF.
            ops.Push(KOperand::OperandVariable, program, {KInstruction(KVMOp::BPOff_SetDP).Set(4, -16)});
            L cursor;
            const KScriptLexeme member = RangeAt(function ? u"M" : u"P");
            FindMember(cursor, program, member);
            const KExpressionCompile compile{
                .Engine = &engine, .Work = ops.work, .Expression = &expression, .Class = program};
            const KScriptParsedType::KSeqItem *after =
                BuildCallWithTemporary(compile, expression.First(), nullptr, member, KWantedMember::Method, cursor);
            // The walk returns the item after the call, and the closing parenthesis is the last
            // item here.
            EXPECT_EQ(after, nullptr);
            const std::string call = CallOf(engine, program, function ? u"M" : u"P");
            const std::string body =
                "06000000" + Word(-16) + "16000000 00000000" + call + "52000000 00000000 21000000 00000000";
            // The object's code is already in the work when the call is built, so the room for the
            // int result has to be put in front of it. Behind it, the room would lie above the
            // reference, and releasing the reference would not leave the result on top. A
            // procedure reserves nothing.
            EXPECT_EQ(ops.Code(), Squeeze(function ? "3B000000 04000000" + body : body));
            const KOperand &result = ops.At(ops.Top());
            EXPECT_EQ(result.Kind, function ? KOperand::OperandValue : KOperand::OperandProcedureCall);
            if (function) {
                EXPECT_EQ(result.StaticType, engine.ClassInt);
            }
            // The result's range spans the argument list. Both parentheses were placed at column
            // 1, so it runs from column 1 to 2.
            EXPECT_EQ(result.SourceRange.Begin.Column, open.Begin.Column);
            EXPECT_EQ(result.SourceRange.End.Column, close.End.Column);
        }
    });
}

// ResolveCall compiles each argument in a work of its own with the expression walk and selects the
// member by them; nothing reaches the calling work until the call is emitted, where the int argument
// becomes the double the parameter takes (its room first, the conversion after the push).
TEST_F(CallEmissionTest, ResolveCallCompilesEachArgumentInAWorkOfItsOwn) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *program = FindClass(engine, u"Program");
        KScriptParsedExp expression;
        expression.Append<KScriptParsedExp::KSeqItemMethodArgsBegin>(RangeAt(u"(")).Modifier = -1;
        expression.Append<KScriptParsedExp::KSeqItemInt>(RangeAt(u"1")).Value = 1;
        expression.Append<KScriptParsedExp::KSeqItemArgsEnd>(RangeAt(u")"));
        KHandOperands calling(engine);
        L cursor;
        const KScriptLexeme name = RangeAt(u"D");
        FindMember(cursor, program, name);
        const KExpressionCompile compile{
            .Engine = &engine, .Work = calling.work, .Expression = &expression, .Class = program};
        const KScriptParsedType::KSeqItem *after =
            ResolveCall(compile, expression.First(), &name, KWantedMember::Method, ResolveModeOperand, cursor, false);
        EXPECT_EQ(after, nullptr);
        EXPECT_EQ(calling.Code(), "");
        ASSERT_EQ(calling.work->SubWorks.Count(), 1);
        // D takes a double, yet the argument's work still holds the plain int push: selecting the
        // member converts nothing.
        EXPECT_EQ(Hex(*calling.work->SubWorks[0]->Code), Squeeze(PushInt(1)));
        EXPECT_EQ(SelectedRoutineEntry(cursor).Routine, FindRoutine(program, u"D"));

        EmitMemberCall(&engine, calling.work, cursor, true);
        // 32 hex digits are 16 bytes: the reservation of 8 bytes for the double and the push of
        // the int, 8 bytes of code each.
        EXPECT_EQ(calling.Code().substr(0, 32), Squeeze("3B000000 08000000" + PushInt(1)));
        EXPECT_NE(calling.Code().find(CallOf(engine, program, u"D")), std::string::npos);
        EXPECT_EQ(calling.work->SubWorks.Count(), 0);
    });
}

// A variable passed by reference: its address was pushed, and the release drops the address.
TEST_F(CallEmissionTest, AReferenceArgumentDropsItsAddress) {
    WithClasses(Program, [](KScriptEngine &engine) {
        KScriptClass *program = FindClass(engine, u"Program");
        KHandOperands calling(engine);
        KBuildParsingWork *argument = engine.Codegen->WorksPool.TakeWork();
        KOperand operand;
        // The operand is set up as if its address had been pushed already: the variable kind,
        // AddressPushed, and a one-byte DP_Push that adds 4 bytes to the stack. The ref modifier
        // below goes with the parameter of Q.
        operand.Kind = KOperand::OperandVariable;
        operand.StaticType = engine.ClassInt;
        operand.AddressPushed = 1;
        AppendInstruction(*argument->Code, argument->Routes.get(), KInstruction(KVMOp::DP_Push),
                          KWindRecord::StackChange(4));
        operand.CodePosition = argument->Code->End();
        argument->Operands.Add(operand);
        argument->ArgumentModifier = KScriptLocalVars::ModifierRef;
        calling.work->SubWorks.Add(argument);
        L cursor = Selected(engine, *calling.work, program, u"Q");
        EmitMemberCall(&engine, calling.work, cursor, true);
        // The address push takes one byte, so the call starts at 1 and the release at 9. The
        // release (50) has a jump operand but no size, unlike 55, because what it drops is one
        // address.
        EXPECT_EQ(calling.Code(), Squeeze("1B" + CallOf(engine, program, u"Q") + "50000000 00000000"));
    });
}

}  // namespace
