// Calls, jumps, the lazy operators, event invocation and the pending exception.
#include "RunHarness.h"

namespace {

using Op = KVMOp;
using P = KTestProgram;

// Builds small bytecode programs by hand, runs them on the virtual machine and compares the static
// words they leave behind. A program stores a flag, a stack depth or an address difference in a
// numbered word, and the C++ side checks these words after the run. Branches that must not be
// taken lead to a `bad` label, which SkipBad closes at the end of the snippet. Virtual calls and
// events need classes, routines and handlers; two program types supply them, and a jump or Return
// keeps the start procedure from running into the routines placed behind it.
class RunControl : public RunTest {};

// Makes an exception pending without a raise: a string literal moved into it.
void MakePending(KImageBuilder &b) {
    // The counted reference goes from the stack into the pending slot, so the stack depth is the
    // same afterwards. The caller has to drop or catch the exception before the start procedure
    // ends, or the run ends as unhandled.
    b.Op(Op::PushStringRef).Ref(b.String(u"pending"));
    b.Op(Op::Exception_Pop);
}

TEST_F(RunControl, Jumps) {
    RunSnippets({
        {"forward, backward and an 8-byte Jump that falls through",
         [](P &p) {
             auto &b = p.b;
             const KLabel a = b.NewLabel(), back = b.NewLabel(), end = b.NewLabel();
             // The offset counts from the start of the Jump itself, which is 8 bytes long, so 8
             // leads to the next instruction.
             b.Op(Op::Jump).I32(8);
             b.Op(Op::Jump).To(a);
             b.Bind(back);
             b.Op(Op::PushInt).I32(2);
             Keep(b, 1);
             b.Op(Op::Jump).To(end);
             b.Bind(a);
             b.Op(Op::PushInt).I32(1);
             Keep(b, 0);
             // `back` is bound before `a`, so this offset is negative. The order of execution is
             // a, back, end: word 0 gets 1, then word 1 gets 2.
             b.Op(Op::ShortJump).To(back);
             b.Bind(end);
         },
         {1, 2}},
        {"NoExceptionJump and E_ExceptionJump look at the pending exception",
         [](P &p) {
             auto &b = p.b;
             const KLabel l1 = b.NewLabel(), l2 = b.NewLabel(), bad = b.NewLabel();
             // With nothing pending this one must fall through and NoExceptionJump must jump.
             // After MakePending the same pair is tried again with the roles swapped.
             b.Op(Op::E_ExceptionJump).To(bad);
             b.Op(Op::NoExceptionJump).To(l1);
             b.Op(Op::Jump).To(bad);
             b.Bind(l1);
             MakePending(b);
             b.Op(Op::NoExceptionJump).To(bad);
             b.Op(Op::E_ExceptionJump).To(l2);
             b.Op(Op::Jump).To(bad);
             b.Bind(l2);
             b.Op(Op::Exception_Drop);
             b.Op(Op::PushInt).I32(1);
             Keep(b, 0);
             p.SkipBad(bad, 0);
         },
         {1}},
        {"the false jumps remove their bool on every path",
         [](P &p) {
             auto &b = p.b;
             const KLabel f1 = b.NewLabel(), f2 = b.NewLabel(), route = b.NewLabel(), bad = b.NewLabel();
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::SLBoolDrf_FalseJump__Remove).To(f1);
             b.Op(Op::Jump).To(bad);
             b.Bind(f1);
             b.Op(Op::PushInt).I32(1);
             b.Op(Op::SLBoolDrf_FalseJump__Remove).To(bad);
             b.Op(Op::PushInt).I32(0);
             // The first label is the route for a pending exception, the second the target for
             // false. Nothing is pending here, so the 0 must lead to f2.
             b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(bad).To(f2);
             b.Op(Op::Jump).To(bad);
             b.Bind(f2);
             b.Op(Op::PushInt).I32(1);
             b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(bad).To(bad);
             MakePending(b);
             // A true bool alone would fall through, as it did just above. Arriving at `route`
             // therefore shows that the pending exception decides.
             b.Op(Op::PushInt).I32(1);
             b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(bad);
             b.Op(Op::Jump).To(bad);
             b.Bind(route);
             b.Op(Op::Exception_Drop);
             // Five bools were pushed and five jumps ran: false, true, false, true and true with
             // an exception. Depth 0 shows that each took its 4 bytes off the stack; one left
             // behind would give 4.
             KeepDepth(b, 0);
             b.Op(Op::PushInt).I32(1);
             Keep(b, 1);
             p.SkipBad(bad, 1);
         },
         {0, 1}},
        {"the lazy operators and the conditional keep the left operand and write the slot only when skipping",
         [](P &p) {
             auto &b = p.b;
             struct Row {
                 Op op;
                 int32_t left;
             };
             // Each operator gets a left operand that makes it jump and one that lets it fall
             // through. And jumps on 0, Or on 1 and ConditionalIf on 0.
             const Row rows[] = {{Op::LazyLogicalAnd, 0}, {Op::LazyLogicalAnd, 1}, {Op::LazyLogicalOr, 1},
                                 {Op::LazyLogicalOr, 0},  {Op::ConditionalIf, 1},  {Op::ConditionalIf, 0}};
             uint32_t slot = 0;
             for (const Row &row : rows) {
                 const KLabel jumped = b.NewLabel(), next = b.NewLabel();
                 // 7 is neither false nor true, so a slot that was written can be told from one
                 // left alone. LazyLogicalAnd with 0 ends as 1, 0, 0 (jumped, operand, slot),
                 // while ConditionalIf with 0 ends as 1, 0, 7: it jumps but does not write the
                 // slot.
                 b.Op(Op::PushInt).I32(7);  // the result slot
                 b.Op(Op::PushInt).I32(row.left);
                 b.Op(row.op).To(jumped);
                 b.Op(Op::PushInt).I32(0);  // fell through
                 b.Op(Op::Jump).To(next);
                 b.Bind(jumped);
                 b.Op(Op::PushInt).I32(1);
                 b.Bind(next);
                 // Keep takes the top word off, so the three words come out in reverse order of
                 // their pushes and the stack is empty again for the next row.
                 Keep(b, slot++);  // 1 when it jumped
                 Keep(b, slot++);  // the left operand, unchanged
                 Keep(b, slot++);  // the slot
             }
         },
         {1, 0, 0, 0, 1, 7, 1, 1, 1, 0, 0, 7, 0, 1, 7, 1, 0, 7}},
    });
}

TEST_F(RunControl, CallsPassParametersAndResults) {
    RunSnippets({
        {"a call with a parameter and a result",
         [](P &p) {
             auto &b = p.b;
             const KLabel f = b.NewLabel(), end = b.NewLabel();
             // The caller reserves the result below the arguments, so that it is on top once the
             // arguments have been removed.
             b.Op(Op::PushNulls).U32(4);  // result area
             b.Op(Op::PushInt).I32(20);   // parameter
             b.Op(Op::Call).To(f);
             KeepDepth(b, 1);  // the arguments stay: 8 bytes
             b.Op(Op::Remove).U32(4);
             Keep(b, 0);
             b.Op(Op::Jump).To(end);
             b.Bind(f);  // result = parameter
             // Inside the routine 8 bytes of call data lie between the last argument and BP. The
             // parameter is thus at BP - 12 and the result area, pushed before it, at BP - 16.
             b.Op(Op::BPOff_SetDP).I32(-16);
             b.Op(Op::DP_Push);
             b.Op(Op::BPOffDrf_Push).I32(-12);
             b.Op(Op::SLInt_Copy_PrevDrf);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::Return);
             b.Bind(end);
         },
         {20, 8}},
    });
}

// A class with virtual routines g (slot 1, this delta 8) and h (slot 2, delta 0); each stores
// its mark into a static word.
struct KVirtualProgram : KTestProgram {
    KClassRef cls;
    KLabel g, h;
    KVirtualProgram() {
        g = b.NewLabel();
        h = b.NewLabel();
        KClassDef def;
        KRowDef row;
        row.MemorySize = 16;
        // Each entry pairs the delta added to this with a routine. The destructor takes entry 0,
        // so g and h are called with index 1 and 2.
        row.Virtuals = {{0, destructor}, {8, g}, {0, h}};
        def.Rows.push_back(row);
        cls = b.AddClass(def);
    }
    // The object in the first local, BP + 0.
    void NewObject() {
        // This has to be the first push of the start procedure, because the initialisation and the
        // later reads look for the object at BP + 0.
        b.Op(KVMOp::AllocateObject_PushRef).U32(16);
        b.Op(KVMOp::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(0);
    }
    void Routines() {
        // Both routines follow the start procedure's code, so the caller must emit a Jump or a
        // Return before placing them.
        b.Bind(g);
        b.Op(KVMOp::PushInt).I32(77);
        Keep(b, 1);
        b.Op(KVMOp::Return);
        b.Bind(h);
        b.Op(KVMOp::PushInt).I32(88);
        Keep(b, 3);
        b.Op(KVMOp::Return);
    }
};

TEST_F(RunControl, VirtualCallsApplyTheEntrysThisDelta) {
    KVirtualProgram p;
    auto &b = p.b;
    const KLabel end = b.NewLabel();
    p.NewObject();
    for (const uint32_t index : {1u, 2u}) {
        b.Op(Op::BPOffDrf_Push).I32(0);  // this
        // -12 is the place of the this slot as the routine sees it, directly below the 8 bytes of
        // call data. The delta is added in that slot, and the argument stays on the stack after
        // the return, so the caller can read the changed value.
        b.Op(Op::CallVirtual).I32(-12).U32(index);
        b.Op(Op::BPOffDrf_Push).I32(0);
        EmitDifference(b);  // this as the routine left it, minus the object
        // Words 0 and 2 take the differences, 8 for g and 0 for h, since the routines write their
        // marks to words 1 and 3.
        Keep(b, index == 1 ? 0 : 2);
    }
    // PushCallVirtualAdress: the adjusted object and the routine's address.
    b.Op(Op::BPOffDrf_Push).I32(0);
    // The object on the stack is replaced by two words, with the routine's address on top. The
    // address is therefore compared first, into word 5, and the adjusted object afterwards, into
    // word 4.
    b.Op(Op::PushCallVirtualAdress).U32(1);
    b.Op(Op::PushCallAddress).To(p.g);
    EmitDifference(b);
    Keep(b, 5);
    b.Op(Op::BPOffDrf_Push).I32(0);
    EmitDifference(b);
    Keep(b, 4);
    b.Op(Op::Jump).To(end);
    p.Routines();
    b.Bind(end);
    const KRunOutcome run = p.Run();
    EXPECT_EQ(run.Output, OkLine(0));
    EXPECT_EQ(run.Static(0), 8);
    EXPECT_EQ(run.Static(1), 77);
    EXPECT_EQ(run.Static(2), 0);
    EXPECT_EQ(run.Static(3), 88);
    EXPECT_EQ(run.Static(4), 8);
    EXPECT_EQ(run.Static(5), 0);
}

TEST_F(RunControl, VirtualCallOnNullRaisesAfterTheCall) {
    KVirtualProgram p;
    auto &b = p.b;
    b.Op(Op::PushInt).I32(0);  // a null this
    // The depth is 4 here and again after the call: the null argument stays on the stack, and
    // execution goes on at the next instruction with the exception pending.
    KeepDepth(b, 0);
    b.Op(Op::CallVirtual).I32(-12).U32(1);
    KeepDepth(b, 1);
    p.KeepRaisedAndDrop(KRaisedException::NoObject, 2);
    // Ends the start procedure before the routines that are placed behind it.
    b.Op(Op::Return);
    p.Routines();
    const KRunOutcome run = RunImage(p.Build());
    EXPECT_EQ(run.Output, OkLine(0));
    EXPECT_EQ(run.Static(0), 4);
    EXPECT_EQ(run.Static(1), 4);
    EXPECT_EQ(run.Static(2), 1);
    EXPECT_EQ(run.Static(3), 0);  // h never ran
}

TEST_F(RunControl, VirtualAddressOfNullEndsTheRun) {
    KVirtualProgram p;
    auto &b = p.b;
    b.Op(Op::PushInt).I32(0);
    // Taken before the instruction is emitted, because the error text names the offset at which
    // the failing instruction starts. Unlike CallVirtual on null, this raises no script exception:
    // the run itself ends with -1.
    const uint32_t at = b.CodeSize();
    b.Op(Op::PushCallVirtualAdress).U32(1);
    b.Op(Op::Return);
    p.Routines();
    const KRunOutcome run = RunImage(p.Build());
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output,
              InternalLine("OpOffset=" + std::to_string(at) + "; Virtual routine address of a null object"));
}

// The event's area: [event][counter][4-byte result][this slot][int argument], X = SP - 20.
// Handler items and the event object live in static words: the event at word 4 (its array
// address at word 6, its count at word 7), the items from word 8.
struct KEventProgram : KTestProgram {
    KLabel withObject = b.NewLabel(), withoutObject = b.NewLabel();
    bool firstThrows = false;  // the first handler returns with an exception pending

    // Both items are filled in whatever `count` says, so the number in word 7 alone decides how
    // many handlers are called. An item is two words, the object and then the routine's address.
    void Handlers(int32_t count) {
        b.Op(KVMOp::AssemblyOff_Push).Ref(b.Static(32));
        Keep(b, 6);
        b.Op(KVMOp::PushInt).I32(count);
        Keep(b, 7);
        // Static(60) is word 15, which nothing else here uses. Its address just serves as a
        // recognisable value for the handler's this.
        b.Op(KVMOp::AssemblyOff_Push).Ref(b.Static(60));  // the first handler's object
        Keep(b, 8);
        b.Op(KVMOp::PushCallAddress).To(withObject);
        Keep(b, 9);
        b.Op(KVMOp::PushInt).I32(0);  // the second has none
        Keep(b, 10);
        b.Op(KVMOp::PushCallAddress).To(withoutObject);
        Keep(b, 11);
    }
    // Invokes the event; then keeps the result (word 0), the counter (word 1) and whether a
    // string object is pending (word 13, which is then dropped).
    void Invoke(bool nullEvent) {
        const KLabel done = b.NewLabel();
        if (nullEvent)
            b.Op(KVMOp::PushInt).I32(0);
        else
            b.Op(KVMOp::AssemblyOff_Push).Ref(b.Static(16));
        b.Op(KVMOp::PushInt).I32(0);
        // A value that no handler returns, so a result still equal to -5 shows that the area was
        // not touched.
        b.Op(KVMOp::PushInt).I32(-5);  // the result area, as it was
        b.Op(KVMOp::PushNulls).U32(4);
        b.Op(KVMOp::PushInt).I32(5);
        // -20 leads from SP down to the event word, below which nothing of the area lies. `done`
        // is reached in every tested case: after the last handler, with no handlers, after a
        // handler that left an exception, and for a null event.
        b.Op(KVMOp::E_PrepareCallEvent).To(done).I32(-20).U32(4);
        b.Op(KVMOp::Return);
        b.Bind(done);
        // The five words are still on the stack: event at SP - 20, counter at -16, result at -12,
        // this at -8, argument at -4. Keep undoes the push, so the next offset counts from the
        // same SP.
        b.Op(KVMOp::SPOff_SetDP).I32(-12);
        b.Op(KVMOp::DP_PushMem).U32(4);
        Keep(b, 0);
        b.Op(KVMOp::SPOff_SetDP).I32(-16);
        b.Op(KVMOp::DP_PushMem).U32(4);
        Keep(b, 1);
        b.Op(KVMOp::Remove).U32(20);
        // The exception raised for a null event stays pending, for the test to examine with
        // KeepRaisedAndDrop.
        if (nullEvent) return;
        // Exception_Is writes its answer into this word. It stays 0 when nothing is pending.
        b.Op(KVMOp::PushInt).I32(0);
        b.Op(KVMOp::Exception_Is).Ref(b.ClassPointer(b.StringClass()));
        Keep(b, 13);
        b.Op(KVMOp::Exception_Drop);
    }
    // The first handler keeps its this and argument and returns 11; the second marks word 12
    // and returns 22. They are placed after the start procedure, which then runs.
    KRunOutcome Finish() {
        const KLabel end = b.NewLabel();
        b.Op(KVMOp::Jump).To(end);
        b.Bind(withObject);
        // The argument was pushed last and sits at BP - 12, this is one word below it and the
        // result one further down, at -20. The handler without an object has no this word, so its
        // result is at -16.
        b.Op(KVMOp::BPOffDrf_Push).I32(-16);
        Keep(b, 2);
        b.Op(KVMOp::BPOffDrf_Push).I32(-12);
        Keep(b, 3);
        StoreResult(-20, 11);
        // The result is stored before the exception becomes pending, which is why that case still
        // expects 11 as the event's result.
        if (firstThrows) MakePending(b);
        b.Op(KVMOp::Return);
        b.Bind(withoutObject);
        b.Op(KVMOp::PushInt).I32(1);
        Keep(b, 12);
        StoreResult(-16, 22);
        b.Op(KVMOp::Return);
        b.Bind(end);
        return Run();
    }
    void StoreResult(int32_t at, int32_t value) {
        // Pushes the target address, then the value, copies the value through the address below it
        // and removes both words. The stack is left as it was, but DP is changed.
        b.Op(KVMOp::BPOff_SetDP).I32(at);
        b.Op(KVMOp::DP_Push);
        b.Op(KVMOp::PushInt).I32(value);
        b.Op(KVMOp::SLInt_Copy_PrevDrf);
        b.Op(KVMOp::Remove).U32(8);
    }
};

TEST_F(RunControl, EventsCallEveryHandlerInTurn) {
    struct Case {
        const char *Name;
        int32_t Handlers;
        bool FirstThrows;
        int32_t Result, Counter, SecondRan, Pending;
    };
    // With two handlers the later result replaces the earlier one, 22 over 11. An exception from
    // the first stops the sequence: the counter stays at 1 and word 12 at 0.
    const Case cases[] = {
        {"two handlers, the second without object", 2, false, 22, 2, 1, 0},
        {"one handler with an object", 1, false, 11, 1, 0, 0},
        {"no handler", 0, false, -5, 0, 0, 0},
        {"two handlers, the first leaves an exception", 2, true, 11, 1, 0, 1},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.Name);
        KEventProgram p;
        p.firstThrows = t.FirstThrows;
        p.Handlers(t.Handlers);
        p.Invoke(false);
        const KRunOutcome run = p.Finish();
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(0), t.Result);
        EXPECT_EQ(run.Static(1), t.Counter);
        EXPECT_EQ(run.Static(12), t.SecondRan);
        EXPECT_EQ(run.Static(13), t.Pending);
        if (t.Handlers > 0) {
            EXPECT_EQ(run.Static(2), run.Static(8));  // the first handler's this slot held its object
            EXPECT_EQ(run.Static(3), 5);
        }
    }
}

TEST_F(RunControl, ANullEventRaisesExceptionNoObject) {
    KEventProgram p;
    p.Invoke(true);
    // Word 2 is free for this answer: it is where the first handler would keep its this, but no
    // handler runs for a null event.
    p.KeepRaisedAndDrop(KRaisedException::NoObject, 2);
    const KRunOutcome run = p.Finish();
    EXPECT_EQ(run.Output, OkLine(0));
    EXPECT_EQ(run.Static(0), -5);
    EXPECT_EQ(run.Static(2), 1);
}

TEST_F(RunControl, ThePendingExceptionMovesWithoutCounts) {
    RunSnippets({
        {"throw, catch, pop, push-hide and drop",
         [](P &p) {
             auto &b = p.b;
             const KImageRef x = b.String(u"x");
             const KLabel route = b.NewLabel(), l1 = b.NewLabel(), l2 = b.NewLabel(), bad = b.NewLabel();
             b.Op(Op::PushStringRef).Ref(x);  // count 2
             b.Op(Op::E_Throw).To(route);
             b.Op(Op::Jump).To(bad);
             b.Bind(route);
             // The throw has taken its operand off the stack, so this push lands at BP + 0, where
             // Catch is told to store the object.
             b.Op(Op::PushNulls).U32(4);  // a variable at BP + 0
             b.Op(Op::Catch).I32(0);
             b.Op(Op::NoExceptionJump).To(l1);
             b.Op(Op::Jump).To(bad);
             b.Bind(l1);
             b.Op(Op::BPOffDrf_Push).I32(0);
             b.Op(Op::AssemblyOff_Push).Ref(x);
             EmitDifference(b);
             Keep(b, 0);  // the variable holds the thrown object
             // An uncounted copy of the variable becomes pending again. The variable keeps the
             // same pointer, and neither move touches the count.
             b.Op(Op::BPOffDrf_Push).I32(0);
             b.Op(Op::Exception_Pop);
             b.Op(Op::E_ExceptionJump).To(l2);
             b.Op(Op::Jump).To(bad);
             b.Bind(l2);
             b.Op(Op::Exception_PushHide);
             b.Op(Op::AssemblyOff_Push).Ref(x);
             EmitDifference(b);
             Keep(b, 1);  // the pushed object
             b.Op(Op::E_ExceptionJump).To(bad);
             // Another string is used here, so dropping it cannot disturb the count of x that is
             // read below.
             MakePending(b);
             b.Op(Op::Exception_Drop);
             b.Op(Op::E_ExceptionJump).To(bad);
             // The count is read through plain addresses, without a counted push that would itself
             // raise it. The literal starts at 1 and PushStringRef made it 2.
             b.Op(Op::AssemblyOff_Push).Ref(x);
             b.Op(Op::SLPtr_SetDP);
             b.Op(Op::Remove).U32(4);
             b.Op(Op::DPOff_Push).I32(kObjRefCount);
             b.Op(Op::SLPtr_SetDP);
             b.Op(Op::Remove).U32(4);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 2);  // still the one count of the push
             p.SkipBad(bad, 3);
         },
         {0, 0, 2, 0}},
    });
}

}  // namespace
