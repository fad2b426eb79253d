// Property and indexer reads through their accessors, and the read-back of an assigned member.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/AccessorReads.h"
#include "codegen/expressions/OperandRelease.h"
#include "support/UText.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Box is a reference class and Twelve a plain struct of three 4-byte ints, so the same reads are
// tried on a counted reference and on a 12-byte copy lying on the stack. The tests compare only
// the emitted code, so what the accessor bodies do has no effect.
const char *const Classes = "class Box { public int n; public int Get() { return (n); } public Set(int v) { } }\n"
                            "struct Twelve { public int a; public int b; public int c; }\n";

const KInstruction SetDPToLocal = KInstruction(KVMOp::BPOff_SetDP);
const std::string LocalCode = "06000000 00000000";
// Two routed 8-byte instructions: the first takes the 4-byte reference off the stack, the second
// leaves the height as it is. In the route text they show as R-4 and, 8 bytes later, R+0.
const std::string RoutedReferenceRelease = "52000000 00000000 21000000 00000000";

// Operands are pushed by hand and one emitter is called on them, so the expected bytes and route
// records depend on that emitter and the few helpers used here, not on the parser.
struct AccessorReadsTest : CompiledClassesTest {
    // Members of Box read through Get and written through Set, with int values.
    struct KMembers {
        explicit KMembers(KScriptEngine &engine) {
            KScriptClass *box = FindClass(engine, u"Box");
            Get = FindRoutine(box, u"Get");
            Set = FindRoutine(box, u"Set");
            // The call's operand is the index of Get among the link targets, looked up at run time
            // because it depends on what the engine has registered.
            GetCall = "56000000" + Word(engine.Codegen->LinkTargets.Routines.IndexOf(Get));
            Property.Declaration->Name = &Name;
            Property.Declaration->Type = engine.ClassInt;
            Property.Declaration->Read = Get;
            Property.Declaration->Write = Set;
            Indexer.ValueType = engine.ClassInt;
            Indexer.Read = Get;
            Indexer.Write = Set;
        }
        // The declaration holds the address of this string, so a KMembers must outlive the reads
        // that use it, and a copied one would still point at the original's name.
        UString Name{u"P"};
        KScriptObjRoutine *Get, *Set;
        std::string GetCall;
        KScriptClass::KProperty Property;
        KScriptClass::KIndexer Indexer;
    };

    static KOperand &PushProperty(KHandOperands &operands, KScriptClass::KProperty &property) {
        KOperand &member = operands.Push(KOperand::OperandProperty, nullptr);
        member.Member.Property = &property;
        return member;
    }
    // The copy flag must be what PushCallTarget returned for the object, since it tells the read
    // whether a result slot and an address lie above a struct copy. The release work holds the
    // code that removes the arguments; null means there is none to splice in.
    static KOperand &PushIndexer(KHandOperands &operands, KScriptClass::KIndexer &indexer, int32_t arguments, bool copy,
                                 KBuildParsingWork *release) {
        KOperand &member = operands.Push(KOperand::OperandIndexer, nullptr);
        member.Member.Indexer = &indexer;
        member.ArgumentsSize = arguments;
        member.ObjectFlag = copy;
        member.ReleaseWork = release;
        return member;
    }
    // Two int index arguments appended after the object, as the indexer item leaves them.
    static void PushIndexArguments(KHandOperands &operands) {
        for (int i = 0; i < 2; ++i)
            AppendInstruction(*operands.work->Code, operands.work->Routes.get(), KInstruction(KVMOp::PushInt),
                              KWindRecord::StackChange(4));
        // The arguments count as part of the object's code, so the indexer operand pushed next
        // starts behind them.
        operands.At(0).CodePosition = operands.work->Code->End();
    }
    // What an assignment through the member leaves: the value 5 given to the write accessor, the
    // call, and the value's routed release; the member's positions at the call's end.
    static void Assign(KScriptEngine &engine, KHandOperands &operands, const KMembers &members) {
        const int memberSlot = operands.Top();
        operands.Push(KOperand::OperandValue, engine.ClassInt, {KInstruction(KVMOp::PushInt).Set(4, 5)});
        // A hand-pushed operand brings code but no route record, so the 4 bytes of the value are
        // recorded here to balance the release below.
        operands.work->Routes->Append(operands.At(memberSlot + 1).StartPosition, 4);
        AppendInstruction(*operands.work->Code, nullptr, KInstruction(KVMOp::Call));
        KOperand &member = operands.At(memberSlot);
        // Both positions are fixed before the release is emitted. A later read inserts its move
        // here, between the write call and the release, while the value is still on the stack.
        member.AccessPosition = member.CodePosition = operands.work->Code->End();
        operands.work->Routes->InsertMark(member.CodePosition);
        ReleaseOperand(&engine, *operands.work, member.CodePosition, memberSlot + 1, true);
        operands.work->Operands.Delete(memberSlot + 1);
        member.AddressPushed = 1;
        (void)members;
    }
    // The read folds the object and the member into one operand: the slot passed in as 1 comes
    // back as 0, and the result's code ends where the work's code ends.
    static void ExpectValue(KHandOperands &operands, int slot, KScriptClass *type) {
        EXPECT_EQ(slot, 0);
        EXPECT_EQ(operands.work->Operands.Count(), 1);
        EXPECT_EQ(operands.At(0).Kind, KOperand::OperandValue);
        EXPECT_EQ(operands.At(0).StaticType, type);
        EXPECT_EQ(operands.At(0).CodePosition, operands.work->Code->End());
    }
};

TEST_F(AccessorReadsTest, AStaticPropertyIsCalledWhereItStands) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        // A static member has no object beneath it, so it stands in slot 0 and its slot number
        // stays unchanged.
        members.Property.Flags = KScriptClass::PropertyStatic;
        KHandOperands operands(engine);
        PushProperty(operands, members.Property);
        // This call follows the property's position, so the read has to insert its code in front
        // of it and shift its link from 0 to 24, past three 8-byte instructions.
        AppendInstruction(*operands.work->Code, nullptr, KInstruction(KVMOp::Call).Set(4, 77));  // later code
        operands.work->Code->AddPostLink(KBytecode::PostLinkRoutine, 0);
        int slot = 0;
        EmitPropertyRead(&engine, *operands.work, slot);
        EXPECT_EQ(operands.Code(),
                  Squeeze("3B000000 04000000" + members.GetCall + "58000000 00000000 56000000 4D000000"));
        // Each record is a position and a change of stack height; R marks a routed one and M a
        // mark without a change.
        EXPECT_EQ(operands.Routes(), "0:+4 16:R+0");
        const KList<int32_t, int> &calls = operands.work->Code->PostLinks[KBytecode::PostLinkRoutine];
        ASSERT_EQ(calls.Count(), 2);
        EXPECT_EQ(calls[0], 8);
        EXPECT_EQ(calls[1], 24);
        // The result ends at 24, not at the end of the code at 32, because the later call is not
        // part of it.
        EXPECT_EQ(operands.At(0).CodePosition, 24);
        EXPECT_EQ(operands.At(0).Kind, KOperand::OperandValue);
        EXPECT_EQ(operands.At(0).StaticType, engine.ClassInt);
    });
}

TEST_F(AccessorReadsTest, AnInstancePropertyPassesItsObjectAndReleasesIt) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        KScriptClass *twelve = FindClass(engine, u"Twelve");
        // obj.P with obj a class local: slot, obj's code, counted this, call, mark, routed release.
        {
            KHandOperands operands(engine);
            operands.Push(KOperand::OperandVariable, FindClass(engine, u"Box"), {SetDPToLocal});
            PushProperty(operands, members.Property);
            int slot = 1;
            EmitPropertyRead(&engine, *operands.work, slot);
            EXPECT_EQ(operands.Code(), Squeeze("3B000000 04000000" + LocalCode + "16000000 00000000" + members.GetCall +
                                               RoutedReferenceRelease));
            EXPECT_EQ(operands.Routes(), "0:+4 16:R+4 32:M 32:R-4 40:R+0");
            ExpectValue(operands, slot, engine.ClassInt);
        }
        // A property at part offset 4 of a 12-byte struct value: two result slots, the result
        // moved under the copy, then the slot and address and the copy released.
        {
            KHandOperands operands(engine);
            operands.Push(KOperand::OperandValue, twelve, {KInstruction(KVMOp::PushNulls).Set(4, 12)});
            // The offset shifts the address passed as this: the copy starts 12 bytes below the
            // top, so the part lies at -12 + 4 = -8, the F8FFFFFF in the expected code.
            members.Property.PartOffset = 4;
            PushProperty(operands, members.Property);
            int slot = 1;
            EmitPropertyRead(&engine, *operands.work, slot);
            // After the call the stack holds, from the bottom, the final slot (4), the copy (12),
            // the inner slot (4) and the address (4). The move therefore takes 4 bytes from -8 to
            // -24, and 8 bytes go before the copy does.
            EXPECT_EQ(operands.Code(),
                      Squeeze("3B000000 04000000 3B000000 0C000000 07000000 F8FFFFFF 3B000000 04000000 1B" +
                              members.GetCall +
                              "2F000000 F8FFFFFF E8FFFFFF 04000000 54000000 08000000 55000000 00000000 0C000000"));
            ExpectValue(operands, slot, engine.ClassInt);
        }
        KHandOperands operands(engine);
        // No object is pushed this time, so the missing accessor has to be reported before an
        // operand beneath the property is needed.
        members.Property.Declaration->Read = nullptr;
        PushProperty(operands, members.Property);
        int slot = 0;
        EXPECT_EQ(ReportedError(engine, [&] { EmitPropertyRead(&engine, *operands.work, slot); }),
                  u"Отсутствует метод чтения свойства 'P'");
    });
}

// a[i, j] on a 12-byte struct copy with int values: the result moves under the copy across the 8
// argument bytes; the arguments' release work is spliced in and given back while a later work stays.
TEST_F(AccessorReadsTest, AnIndexerSplicesItsArgumentReleaseAndGivesItsWorkBack) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        KHandOperands operands(engine);
        KOperand &object = operands.Push(KOperand::OperandValue, FindClass(engine, u"Twelve"),
                                         {KInstruction(KVMOp::PushNulls).Set(4, 12)});
        // The object's address is taken before the inner slot is pushed, which is why its offset
        // is -12, the whole copy, and not -16.
        ASSERT_TRUE(PushCallTarget(&engine, *operands.work, object, 0, 4));
        PushIndexArguments(operands);
        KBuildParsingWork *release = engine.Codegen->WorksPool.TakeWork();
        AppendInstruction(*release->Code, release->Routes.get(), KInstruction(KVMOp::Remove).Set(4, 8),
                          KWindRecord::StackChange(-8));
        KBuildParsingWork *later = engine.Codegen->WorksPool.TakeWork();
        PushIndexer(operands, members.Indexer, 8, true, release);
        int slot = 1;
        EmitIndexerRead(&engine, *operands.work, slot);
        // The inner slot now has the address (4) and the arguments (8) above it, so the result
        // moves from -16 to -32, across the 12-byte copy too. The arguments' removal comes from
        // the spliced work, ahead of the slot and address.
        EXPECT_EQ(operands.Code(), Squeeze("3B000000 04000000 3B000000 0C000000 07000000 F4FFFFFF 3B000000 04000000 1B "
                                           "3D000000 00000000 3D000000 00000000" +
                                           members.GetCall +
                                           "2F000000 F0FFFFFF E0FFFFFF 04000000 54000000 08000000 "
                                           "54000000 08000000 55000000 00000000 0C000000"));
        // The spliced record stood at 0 in its own work and lands at 73, where its code was
        // inserted. The hand-pushed copy at 8 has no record.
        EXPECT_EQ(operands.Routes(), "0:+4 24:+4 32:+4 33:+4 41:+4 73:-8 81:M 81:-8 89:R-12");
        ExpectValue(operands, slot, engine.ClassInt);
        // The works in use were the operands' at 0, the release at 1 and the later one at 2.
        // Giving back the middle one moves the later work down to 1 and parks the released one
        // above the top for reuse.
        EXPECT_EQ(engine.Codegen->WorksPool.Top(), 1);
        EXPECT_EQ(engine.Codegen->WorksPool.At(1), later);
        EXPECT_EQ(engine.Codegen->WorksPool.At(2), release);

        // The int value left in slot 0 by the first read serves as the object of this second
        // indexer.
        members.Indexer.Read = nullptr;
        PushIndexer(operands, members.Indexer, 0, false, nullptr);
        slot = 1;
        EXPECT_EQ(ReportedError(engine, [&] { EmitIndexerRead(&engine, *operands.work, slot); }),
                  u"Отсутствует метод чтения у индексатора класса '" + Text(engine.ClassInt->GetText()) + u"'");
    });
}

// y = obj.P = 5: the value given to the write accessor moves into the result slot, across what lies
// between, at the member's position; the object is released after the assignment's code.
TEST_F(AccessorReadsTest, AnAssignedMemberIsReadBackFromTheValueItWasGiven) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        KScriptClass *box = FindClass(engine, u"Box");
        KScriptClass *twelve = FindClass(engine, u"Twelve");
        const std::string assigned = "3D000000 05000000 56000000 00000000";  // the value 5, the write call
        const std::string valueRelease = "55000000 00000000 04000000";
        const std::string copyRelease = "55000000 00000000 0C000000";
        // The move starts at -4, where the assigned value lies, and its target is the sum of all
        // that lies above and in the result slot. A class local gives 4 + 4 + 4 = 12 bytes; a
        // struct copy 4 + 12 + 4 + 4 = 24; the indexers add 8 bytes of arguments, and the copied
        // one a 4-byte inner slot as well, giving 20 and 36.
        const struct {
            const char *Name;
            bool Indexer;
            KScriptClass *Object;
            std::string ThisArgument, Move, ObjectRelease;
        } cases[] = {
            {"a property of a class local", false, box, LocalCode + "16000000 00000000",
             "2D000000 FCFFFFFF F4FFFFFF 04000000", RoutedReferenceRelease},
            {"a property of a struct copy", false, twelve, "3B000000 0C000000 07000000 F4FFFFFF 3B000000 00000000 1B",
             "2D000000 FCFFFFFF E8FFFFFF 04000000", "54000000 04000000" + copyRelease},
            {"an indexer of a class local", true, box,
             LocalCode + "16000000 00000000 3D000000 00000000 3D000000 00000000", "2D000000 FCFFFFFF ECFFFFFF 04000000",
             RoutedReferenceRelease},
            {"an indexer of a struct copy", true, twelve,
             "3B000000 0C000000 07000000 F4FFFFFF 3B000000 04000000 1B 3D000000 00000000 3D000000 00000000",
             "2D000000 FCFFFFFF DCFFFFFF 04000000", "54000000 08000000" + copyRelease},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands operands(engine);
            KOperand &object = c.Object == box ? operands.Push(KOperand::OperandVariable, box, {SetDPToLocal})
                                               : operands.Push(KOperand::OperandValue, twelve,
                                                               {KInstruction(KVMOp::PushNulls).Set(4, 12)});
            // A property that is only written needs no inner result slot, hence size 0; the
            // indexer is given 4 as for a read. For a class local the size makes no difference, as
            // no slot is emitted.
            const bool copy = PushCallTarget(&engine, *operands.work, object, 0, c.Indexer ? 4 : 0);
            if (c.Indexer) {
                PushIndexArguments(operands);
                PushIndexer(operands, members.Indexer, 8, copy, nullptr);
            } else {
                PushProperty(operands, members.Property);
            }
            Assign(engine, operands, members);
            int slot = 1;
            c.Indexer ? EmitIndexerRead(&engine, *operands.work, slot)
                      : EmitPropertyRead(&engine, *operands.work, slot);
            // The read accessor's call must not appear: the value comes from the stack, not from
            // calling Get. The indexers have no release work here, so nothing removes their 8
            // argument bytes in this code.
            EXPECT_EQ(operands.Code(), Squeeze("3B000000 04000000" + c.ThisArgument + assigned + c.Move + valueRelease +
                                               c.ObjectRelease));
            ExpectValue(operands, slot, engine.ClassInt);
        }
    });
}

}  // namespace
