// Stack, frame and data pointer instructions. Each case runs as the start procedure; values are
// observed through static words (Keep), the start procedure's frame base is BP and its locals
// are pushed at BP + 0, 4, ...
#include "RunHarness.h"

namespace {

using Op = KVMOp;
using P = KTestProgram;

// Small instruction sequences are assembled, run, and checked by comparing what they left in
// static words with a table of expected values, where entry n is slot n. Keep takes the top word
// off the stack, so a sequence that leaves several words keeps them in descending slots to get
// them in memory order. The stack grows upward: SP - 4 is the top word (SL) and SP - 8 the one
// below it (SLP). Machine addresses are not known beforehand, so tests compare them by difference
// or equality. The last two tests cover raised exceptions and runs that must end with an error
// line.
class RunStack : public RunTest {};

TEST_F(RunStack, FrameAndDataPointerAddressing) {
    RunSnippets({
        {"BPOffDrf_Push reads a frame word, BPOffDrfOff_Push adds Off2",
         [](P &p) {
             p.b.Op(Op::PushInt).I32(40);  // BP + 0
             p.b.Op(Op::BPOffDrf_Push).I32(0);
             Keep(p.b, 0);
             // The offset is added to the value read, not to the address: 40 + 2 = 42.
             p.b.Op(Op::BPOffDrfOff_Push).I32(0).I32(2);
             Keep(p.b, 1);
         },
         {40, 42}},
        {"the DP setters and pushes",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(40);
             b.Op(Op::BPOff_SetDP).I32(0);
             // DP holds the address of the 40, so this pushes the memory it points to. DP_Push
             // below pushes DP itself, which is why the next cases can load plain numbers into DP
             // and read them back.
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 0);
             b.Op(Op::BPOffDrf_SetDP).I32(0);
             b.Op(Op::DP_Push);
             Keep(b, 1);
             // DP becomes the variable's value plus the second operand, 40 + 4 = 44. The following
             // -4 is relative to that DP and brings it back to 40, so these steps depend on their
             // order.
             b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(4);
             b.Op(Op::DP_Push);
             Keep(b, 2);
             b.Op(Op::DPOff_SetDP).I32(-4);
             b.Op(Op::DP_Push);
             Keep(b, 3);
             b.Op(Op::DPOff_Push).I32(6);
             Keep(b, 4);
         },
         {40, 40, 44, 40, 46}},
        {"SP-relative addresses are taken before the push",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(7);
             b.Op(Op::SPOff_SetDP).I32(-4);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 0);
             // SP - 4 is resolved while the 7 is still on top. Were it resolved after the push,
             // the word would hold its own address and slot 1 would not get 7.
             b.Op(Op::SPOff_PushAddr).I32(-4);  // the address of the 7
             b.Op(Op::SLPtr_SetDP);
             // SLPtr_SetDP leaves its operand on the stack, so the address has to be removed
             // separately. DP keeps pointing at the 7.
             b.Op(Op::Remove).U32(4);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 1);
         },
         {7, 7}},
        {"SLPPtr_SetDP and Pop_DP",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(5);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);
             b.Op(Op::PushInt).I32(9);
             // DP is loaded from the second word, the address of the 5, and not from the 9 on top.
             // Neither word is consumed, hence the removal of 8 bytes.
             b.Op(Op::SLPPtr_SetDP);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 0);
             b.Op(Op::PushInt).I32(33);
             b.Op(Op::Pop_DP);
             b.Op(Op::DP_Push);
             Keep(b, 1);
         },
         {5, 33}},
        {"AssemblyOff_Push and AssemblyOff_Assign_DP name the same place",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::AssemblyOff_Push).Ref(b.Static(8));
             b.Op(Op::AssemblyOff_Assign_DP).Ref(b.Static(8));
             b.Op(Op::DP_Push);
             // Both ways of forming the address must agree, so the two words are reduced to their
             // difference, which is 0 wherever the static data lies.
             EmitDifference(b);
             Keep(b, 0);
         },
         {0}},
    });
}

TEST_F(RunStack, PointerArithmetic) {
    RunSnippets({
        {"multiply-add, multiply-subtract and the DP form",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(100);
             b.Op(Op::PushInt).I32(3);
             // The result replaces the lower word and the multiplier 3 stays on top for the next
             // step: 100 + 3 * 4 = 112, then 112 - 3 * 2 = 106. The DP form leaves 106 in place
             // and sets DP to 106 + 3 * 5 = 121.
             b.Op(Op::SLP_SLIntMultiplyOff_SLP).I32(4);
             b.Op(Op::SLP_SLIntMultiplyMinusOff_SLP).I32(2);
             b.Op(Op::SLP_SLIntMultiplyOff_SetDP).I32(5);
             b.Op(Op::Remove).U32(4);
             Keep(b, 0);
             b.Op(Op::DP_Push);
             Keep(b, 1);
         },
         {106, 106 + 15}},
        {"subtract and divide, truncated toward zero; a zero divider and INT_MIN / -1 do not trap",
         [](P &p) {
             // Each row is minuend, subtrahend, divider. (3 - 10) / 2 gives -3, where rounding
             // down would give -4. A zero divider yields 0 for both a zero and a nonzero
             // difference. INT32_MIN / -1 overflows and stays INT32_MIN, while -8 / -1 shows that
             // -1 still negates ordinary values.
             const int32_t rows[][3] = {{3, 10, 2}, {10, 3, 7}, {5, 5, 0}, {9, 2, 0}, {INT32_MIN, 0, -1}, {-8, 0, -1}};
             uint32_t slot = 0;
             for (const auto &row : rows) {
                 p.b.Op(Op::PushInt).I32(row[0]);
                 p.b.Op(Op::PushInt).I32(row[1]);
                 p.b.Op(Op::SLP_SLSubtractDivide_SLP).I32(row[2]);
                 // The quotient is written over the minuend, so the subtrahend above it has to go
                 // before Keep can reach the result.
                 p.b.Op(Op::Remove).U32(4);
                 Keep(p.b, slot++);
             }
         },
         {-3, 1, 0, 0, INT32_MIN, 8}},
        {"SL_Inc moves a reference to a base part and keeps null null",
         [](P &p) {
             p.b.Op(Op::PushInt).I32(100);
             p.b.Op(Op::SL_Inc).I32(8);
             Keep(p.b, 0);
             p.b.Op(Op::PushInt).I32(0);
             // A null reference must not turn into the small nonzero address 8, or later null
             // checks would accept it.
             p.b.Op(Op::SL_Inc).I32(8);
             Keep(p.b, 1);
         },
         {108, 0}},
    });
}

TEST_F(RunStack, ConstantsAndWordMoves) {
    RunSnippets({
        {"Push keeps the old bytes, PushNulls zeroes them",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(11);
             b.Op(Op::PushInt).I32(22);
             // Removal only lowers SP. The 11 and 22 stay in memory, and the Push of the same 8
             // bytes uncovers them again.
             b.Op(Op::Remove).U32(8);
             b.Op(Op::Push).U32(8);
             Keep(b, 1);
             Keep(b, 0);
             // Nonzero words are put into the same place first, so the zeros read afterwards can
             // only come from PushNulls.
             b.Op(Op::PushInt).I32(1);
             b.Op(Op::PushInt).I32(1);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::PushNulls).U32(8);
             Keep(b, 2);
             Keep(b, 3);
         },
         {11, 22, 0, 0}},
        {"PushDouble stores the 8 bytes of its value, PushBool its word as is",
         [](P &p) {
             p.b.Op(Op::PushDouble).F64(1.5);
             // The high word of the double lies on top: 1.5 is 0x3FF8000000000000, so slot 1 gets
             // 0x3FF80000 and slot 0 the low word 0.
             Keep(p.b, 1);
             Keep(p.b, 0);
             p.b.Op(Op::PushBool).I32(7);
             Keep(p.b, 2);
         },
         {0, 0x3FF80000, 7}},
        {"BPOffDrf_MovePush empties the variable",
         [](P &p) {
             p.b.Op(Op::PushInt).I32(21);
             p.b.Op(Op::BPOffDrf_MovePush).I32(0);
             Keep(p.b, 0);
             // With the pushed copy gone, the variable itself is the top word, and it now reads 0.
             Keep(p.b, 1);
         },
         {21, 0}},
        {"copies through addresses on the stack",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(5);  // v at BP + 0
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);  // &v
             b.Op(Op::PushInt).I32(0);
             // The source comes first in both copy forms. Here the word at SP - 8 is the address
             // to read from and the placeholder 0 at SP - 4 is overwritten with 5.
             b.Op(Op::SPOffDrf_Copy_SPOff).I32(-8).I32(-4);
             Keep(b, 0);
             b.Op(Op::PushInt).I32(9);
             b.Op(Op::SPOff_Copy_SPOffDrf).I32(-4).I32(-8);  // v = 9
             // Drops the 9 and the address, which leaves v on top to show that the write went
             // through the pointer.
             b.Op(Op::Remove).U32(8);
             Keep(b, 1);
         },
         {5, 9}},
    });
}

TEST_F(RunStack, BlockCopies) {
    const auto threeWords = [](KImageBuilder &b) {
        b.Op(Op::PushInt).I32(1);
        b.Op(Op::PushInt).I32(2);
        b.Op(Op::PushInt).I32(3);
    };
    const auto keepThree = [](KImageBuilder &b) {
        Keep(b, 2);
        Keep(b, 1);
        Keep(b, 0);
    };
    RunSnippets({
        {"MemMove clears its source after the copy, overlap included",
         [&](P &p) {
             threeWords(p.b);
             // The 8 bytes at SP - 12 go to SP - 8, giving 1, 1, 2, and then the whole source
             // range is zeroed, including the word it shares with the target: 0, 0, 2.
             p.b.Op(Op::SPOff_MemMove_SPOff).I32(-12).I32(-8).U32(8);
             keepThree(p.b);
         },
         {0, 0, 2}},
        {"MemCopy copies overlapping blocks as memmove",
         [&](P &p) {
             threeWords(p.b);
             // A plain ascending word copy would read the second word after overwriting it and
             // give 1, 1, 1. The correct result is 1, 1, 2.
             p.b.Op(Op::SPOff_MemCopy_SPOff).I32(-12).I32(-8).U32(8);
             keepThree(p.b);
         },
         {1, 1, 2}},
        {"MemCopy of one word moves it whole, onto itself in part",
         [&](P &p) {
             threeWords(p.b);
             // The target starts 2 bytes into the source. Bytes 01 00 00 00 land at offsets 2 to
             // 5, so the first word becomes 0x00010001 and the second 0. Copying in halves would
             // reread the changed bytes and leave 1 in the second word.
             p.b.Op(Op::SPOff_MemCopy_SPOff).I32(-12).I32(-10).U32(4);
             keepThree(p.b);
         },
         {0x00010001, 0, 3}},
        {"MemCopy of three words, overlapping, as memmove",
         [&](P &p) {
             threeWords(p.b);
             p.b.Op(Op::PushInt).I32(4);
             p.b.Op(Op::SPOff_MemCopy_SPOff).I32(-16).I32(-12).U32(12);
             Keep(p.b, 3);
             keepThree(p.b);
         },
         {1, 1, 2, 3}},
        {"MemCopy_PrevDrf copies the top bytes to the address below them",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushNulls).U32(8);  // target at BP + 0
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);
             b.Op(Op::PushInt).I32(5);
             b.Op(Op::PushInt).I32(6);
             // The operand is the negated byte count: -8 takes the top 8 bytes, 5 and 6, and the
             // target address is the word right below them.
             b.Op(Op::SPOff_MemCopy_PrevDrf).I32(-8);
             // The copy removes nothing, so the two source words and the address, 12 bytes, are
             // dropped to expose the target.
             b.Op(Op::Remove).U32(12);
             Keep(b, 1);
             Keep(b, 0);
         },
         {5, 6}},
        {"DPDrf_MemCopy_SLDrfDrf copies from DP to the address SL",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(7);
             b.Op(Op::PushInt).I32(8);
             b.Op(Op::PushNulls).U32(8);  // target at BP + 8
             b.Op(Op::BPOff_SetDP).I32(8);
             b.Op(Op::DP_Push);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(8);
             b.Op(Op::Remove).U32(4);
             Keep(b, 1);
             Keep(b, 0);
         },
         {7, 8}},
        {"DPDrf_MemCopy_SLDrfDrf of one word",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(7);
             b.Op(Op::PushInt).I32(8);
             b.Op(Op::PushNulls).U32(8);  // target at BP + 8
             // Only the second target word, at BP + 12, is addressed. Its neighbour at BP + 8 must
             // stay 0, which shows that no more than 4 bytes are written.
             b.Op(Op::BPOff_SetDP).I32(12);
             b.Op(Op::DP_Push);
             b.Op(Op::BPOff_SetDP).I32(4);
             b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(4);
             b.Op(Op::Remove).U32(4);
             Keep(b, 1);
             Keep(b, 0);
         },
         {0, 8}},
        {"SLDrf_MemCopy_SLPDrf copies from the address SL to the address SLP",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(7);
             b.Op(Op::PushInt).I32(8);
             b.Op(Op::PushNulls).U32(8);
             b.Op(Op::BPOff_SetDP).I32(8);
             // The target address is pushed first and so becomes SLP. The source address pushed
             // after it is SL. Swapping them would copy zeros over the 7 and 8.
             b.Op(Op::DP_Push);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);
             b.Op(Op::SLDrf_MemCopy_SLPDrf).U32(8);
             b.Op(Op::Remove).U32(8);
             Keep(b, 1);
             Keep(b, 0);
         },
         {7, 8}},
        {"DP_MemCopy_SLP fills the block that ends below the top word",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(7);
             b.Op(Op::PushInt).I32(8);
             b.Op(Op::PushNulls).U32(8);
             b.Op(Op::PushInt).I32(99);
             b.Op(Op::BPOff_SetDP).I32(0);
             // The top word is skipped: with SP at BP + 20, the target is BP + 8 to BP + 16. The
             // 99 must survive in slot 2.
             b.Op(Op::DP_MemCopy_SLP).U32(8);
             Keep(b, 2);
             Keep(b, 1);
             Keep(b, 0);
         },
         {7, 8, 99}},
    });
}

TEST_F(RunStack, RemovalsFollowTheirRoutesOnlyWithAnExceptionPending) {
    RunSnippets({
        {"with an exception pending",
         [](P &p) {
             auto &b = p.b;
             const KLabel bad = b.NewLabel(), l2 = b.NewLabel(), l3 = b.NewLabel();
             b.Op(Op::PushStringRef).Ref(b.String(u"x"));
             // Takes the string reference off the stack and makes it the pending exception, on
             // which the routes below depend.
             b.Op(Op::Exception_Pop);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::E_RemoveBool).To(bad);  // never takes its route
             b.Op(Op::PushInt).I32(1);
             Keep(b, 0);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::E_SL_Remove).To(l2);
             // Reached only if the removal fails to take its route, in which case the run is sent
             // to the bad label.
             b.Op(Op::Jump).To(bad);
             b.Bind(l2);
             b.Op(Op::PushInt).I32(2);
             Keep(b, 1);
             b.Op(Op::PushNulls).U32(8);
             b.Op(Op::E_Remove).To(l3).U32(8);
             b.Op(Op::Jump).To(bad);
             b.Bind(l3);
             b.Op(Op::SPOff_PushAddr).I32(0);
             b.Op(Op::BPOff_SetDP).I32(4);  // SP was BP: both removals took their bytes
             b.Op(Op::DP_Push);
             // The first address minus the second: BP - (BP + 4) = -4. Any bytes left behind, also
             // by E_RemoveBool above, would change this value.
             EmitDifference(b);
             Keep(b, 2);
             b.Op(Op::Exception_Drop);
             p.SkipBad(bad, 3);
         },
         {1, 2, -4, 0}},
        {"without one",
         [](P &p) {
             auto &b = p.b;
             const KLabel bad = b.NewLabel();
             b.Op(Op::PushInt).I32(0);
             // With nothing pending both removals must just drop their bytes and fall through, so
             // here their routes lead to the bad label.
             b.Op(Op::E_SL_Remove).To(bad);
             b.Op(Op::PushNulls).U32(8);
             b.Op(Op::E_Remove).To(bad).U32(8);
             b.Op(Op::PushInt).I32(1);
             Keep(b, 0);
             p.SkipBad(bad, 0);
         },
         {1}},
    });
}

TEST_F(RunStack, NullFormsRaiseExceptionNoObjectAtTheirRoute) {
    const Op forms[] = {Op::E_DPDrfNN_SetDP,      Op::E_DPDrfNN_Off_SetDP, Op::E_SLDrfDrfNN_SetDP,
                        Op::E_SLDrfNN_SetDP,      Op::E_SLDrfNN_Off_SetDP, Op::E_DPDrfNN_Push,
                        Op::E_DPDrfNN_Assign_SLP, Op::E_DPDrfNN_PushRef,   Op::E_DPDrfNNOff_PushRef};
    // Every form gets its own program and run, so a raised exception or a moved DP cannot carry
    // over to the next one.
    for (const Op form : forms) {
        SCOPED_TRACE(VMOpInfo(form).Name);
        KTestProgram p;
        auto &b = p.b;
        const KLabel route = b.NewLabel();
        b.Op(Op::PushInt).I32(0);  // a null variable at BP + 0
        b.Op(Op::BPOff_SetDP).I32(0);
        // This form dereferences twice, so its top word must be a valid address, that of the null
        // variable. The other forms find null either directly in the top word or through DP, which
        // points at BP + 0.
        if (form == Op::E_SLDrfDrfNN_SetDP)
            b.Op(Op::DP_Push);
        else
            b.Op(Op::PushInt).I32(0);
        b.Op(Op::SPOff_PushAddr).I32(0);
        Keep(b, 0);  // SP before the raise
        b.Op(form).To(route);
        // Forms with a field offset take it as a second operand after the route. Leaving it out
        // would make the machine read the following instruction's bytes as the offset.
        if (VMOpInfo(form).OperandCount > 1) b.I32(8);
        b.Op(Op::PushInt).I32(-1);
        Keep(b, 1);
        b.Bind(route);
        b.Op(Op::SPOff_PushAddr).I32(0);
        Keep(b, 2);  // SP at the route
        p.KeepRaisedAndDrop(KRaisedException::NoObject, 1);
        const KRunOutcome run = p.Run();
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(1), 1);
        // Equal addresses mean that raising neither pushed nor removed anything, so code at the
        // route finds the stack as it was before the instruction.
        EXPECT_EQ(run.Static(0), run.Static(2));
    }
}

// Removing 17 bytes is one more than the 16 present. Removing exactly 16 is accepted, and the
// failure comes 8 code bytes later, when the return finds no 8 bytes to take. The huge push and
// copy sizes are close to the 32-bit limit, where adding them to an address could wrap around and
// pass a careless bounds check. The operand 4 of MemCopy_PrevDrf is negated into a length of -4
// and is refused.
TEST_F(RunStack, BadSizesAndRemovalsEndTheRunInsteadOfCorruptingIt) {
    // The start procedure begins at code offset 22 with 16 bytes on the stack.
    RunFailures({
        {"a removal below the stack", [](KImageBuilder &b) { b.Op(Op::Remove).U32(17); },
         InternalLine("OpOffset=22; Stack underflow: removing 17 bytes more than the stack holds")},
        {"a return with an empty stack", [](KImageBuilder &b) { b.Op(Op::Remove).U32(16); },
         InternalLine("OpOffset=30; Stack underflow: removing 8 bytes more than the stack holds")},
        {"a push beyond the capacity", [](KImageBuilder &b) { b.Op(Op::Push).U32(0xFFFFFFFF); },
         "[Runtime error] Stack is exhausted, it is necessary to increase\n"},
        {"a block copy longer than memory",  // the line but for the block's address
         [](KImageBuilder &b) { b.Op(Op::SPOff_MemCopy_SPOff).I32(-4).I32(-8).U32(0xFFFFFFF0); },
         "[Internal error of virtual machine] OpOffset=22; Memory block outside the machine's memory: address="},
        {"a copy of a negative count of top bytes", [](KImageBuilder &b) { b.Op(Op::SPOff_MemCopy_PrevDrf).I32(4); },
         InternalLine("OpOffset=22; Negative length: -4")},
    });
}

}  // namespace
