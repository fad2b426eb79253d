// Type tests and casts over the class rows, on a diamond: B and C derive from A, and D derives
// from B and C, so a D object holds two A parts. D's second row describes its C part, which
// lies 12 bytes after the object pointer.
#include "RunHarness.h"

namespace {

using Op = KVMOp;

// Builds small programs around one class diamond, runs them on the machine and compares what they
// leave in static words with expected values. KDiamond lays out the class rows and NewD emits the
// object that the first three tests examine; a snippet then pushes operands, runs the instruction
// under test and hands the result to Keep, and the test reads it back through run.Static. NewD has
// to come first in a snippet, because later code finds the object at BP + 0. The last two tests do
// without the diamond: one checks the pending exception's class, the other a chain of ancestors
// that closes on itself.
class RunTypes : public RunTest {};

constexpr int32_t kSecondPart = 12;

struct KDiamond : KTestProgram {
    // The underscore in b_ keeps it from hiding the inherited b, which the constructor and NewD
    // use.
    KClassRef a, b_, c, d, e;

    KDiamond() {
        a = AddClass(12);
        b_ = AddClass(12, a);
        c = AddClass(12, a);
        KClassDef def;
        KRowDef own, cPart;
        // Two parts of 12 bytes each; NewD allocates the same 24, so the two numbers must change
        // together.
        own.MemorySize = 24;
        own.Ancestor = b_;
        own.Virtuals = {{0, destructor}};
        // 4 + 12 = 16 for the C part. This distance lets a reference to the part lead back to the
        // whole object, 12 bytes lower.
        cPart.DeltaToWholeHeader = 4 + kSecondPart;
        cPart.Ancestor = c;
        cPart.Virtuals = {{0, destructor}};
        // The order matters: ClassPointer(d) names the first row and ClassPointer(d, 1) the C
        // part's row.
        def.Rows = {own, cPart};
        d = b.AddClass(def);
        e = AddClass(12);
    }
    // A D object in the first local, BP + 0, with both parts' headers set.
    void NewD() {
        // The reference must be the first word pushed, since both header instructions reach the
        // object through BP + 0.
        b.Op(KVMOp::AllocateObject_PushRef).U32(24);
        b.Op(KVMOp::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(d)).I32(0);
        b.Op(KVMOp::AssemblyOffRtti_Init_BPOffDrf_OffObj).Ref(b.ClassPointer(d, 1)).I32(0).I32(kSecondPart);
    }
};

// Runs a D program whose start procedure `emit` writes.
template <typename Emit> KRunOutcome RunDiamond(Emit emit) {
    // Every call builds a new program, so statics and class reference counts carry nothing over
    // from an earlier run.
    KDiamond p;
    emit(p);
    return p.Run();
}

TEST_F(RunTypes, IsFindsAClassOnAnyChainAndNullIsOfNone) {
    const KRunOutcome run = RunDiamond([](KDiamond &p) {
        auto &b = p.b;
        p.NewD();
        uint32_t slot = 0;
        // Starting from the C part must give the same answers as starting from the whole, even for
        // B, which is not among C's ancestors.
        for (const int32_t part : {0, kSecondPart}) {
            for (const KClassRef target : {p.a, p.b_, p.c, p.d, p.e}) {
                // The result area holds -1, which is neither answer, so an instruction that wrote
                // nothing would show up.
                b.Op(Op::PushInt).I32(-1);
                b.Op(Op::BPOffDrf_Push).I32(0);
                b.Op(Op::SL_Inc).I32(part);
                b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(target));
                b.Op(Op::SLPRef_Is_SLRtti_SLPP);
                // Drops the reference and the class pointer, 4 bytes each, and leaves the answer
                // on top for Keep.
                b.Op(Op::Remove).U32(8);
                Keep(b, slot++);
            }
        }
        b.Op(Op::PushInt).I32(-1);
        b.Op(Op::PushInt).I32(0);  // null
        b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(p.a));
        b.Op(Op::SLPRef_Is_SLRtti_SLPP);
        b.Op(Op::Remove).U32(8);
        Keep(b, slot++);
    });
    EXPECT_EQ(run.Output, OkLine(0));
    std::vector<int32_t> statics;
    for (uint32_t i = 0; i < 11; ++i) statics.push_back(run.Static(i));
    // Five answers for the whole object, five for its C part, then the null: only E and the null
    // give 0.
    EXPECT_EQ(statics, (std::vector<int32_t>{1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0}));
}

TEST_F(RunTypes, CastsMoveTheReferenceToTheTargetPart) {
    struct Case {
        const char *Name;
        int32_t From;    // part the variable points to; -1: a null variable
        int Target;      // 0 A, 1 B, 2 C, 3 D, 4 E
        int32_t Offset;  // change of the variable
        int Raised;      // 0 none, 1 ExceptionAmbiguousCast, 2 ExceptionInvalidCast
    };
    const Case cases[] = {
        {"to its own class", 0, 3, 0, 0},
        {"to the first base", 0, 1, 0, 0},
        {"to the second base: its part", 0, 2, kSecondPart, 0},
        {"a part back to the whole: a negative offset", kSecondPart, 3, -kSecondPart, 0},
        {"to the class held twice: ambiguous", 0, 0, 0, 1},
        {"to an unrelated class: invalid", 0, 4, 0, 2},
        {"a null variable stays null", -1, 2, 0, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.Name);
        const KRunOutcome run = RunDiamond([&](KDiamond &p) {
            auto &b = p.b;
            // Case::Target indexes this array, so its order must stay A, B, C, D, E.
            const KClassRef targets[] = {p.a, p.b_, p.c, p.d, p.e};
            const KLabel route = b.NewLabel(), end = b.NewLabel();
            p.NewD();
            if (t.From < 0) {
                b.Op(Op::PushInt).I32(0);
            } else {
                b.Op(Op::BPOffDrf_Push).I32(0);
                b.Op(Op::SL_Inc).I32(t.From);
            }
            Keep(b, 3);  // the variable's value before
            b.Op(Op::AssemblyOff_Push).Ref(b.Static(12));
            b.Op(Op::SLPtr_SetDP);  // DP = the variable (static word 3)
            b.Op(Op::Remove).U32(4);
            // The cast rewrites the variable DP addresses. When it raises, control goes to route
            // and the 0 for "nothing raised" is skipped.
            b.Op(Op::E_DPDrfObj_Cast).Ref(b.ClassPointer(targets[t.Target])).To(route);
            b.Op(Op::PushInt).I32(0);
            Keep(b, 1);
            b.Op(Op::Jump).To(end);
            b.Bind(route);
            b.Op(Op::PushInt).I32(0);
            b.Op(Op::Exception_Is).Ref(b.ClassPointer(p.Raised(KRaisedException::AmbiguousCast)));
            b.Op(Op::PushInt).I32(0);
            b.Op(Op::Exception_Is).Ref(b.ClassPointer(p.Raised(KRaisedException::InvalidCast)));
            // Adds twice the top word to the one below: ambiguous gives 1 + 2 * 0 = 1, invalid
            // gives 0 + 2 * 1 = 2, and 0 would mean that neither class matched.
            b.Op(Op::SLP_SLIntMultiplyOff_SLP).I32(2);  // 1 ambiguous, 2 invalid
            b.Op(Op::Remove).U32(4);
            Keep(b, 1);
            b.Op(Op::Exception_Drop);
            b.Bind(end);
            // The change of the variable.
            b.Op(Op::AssemblyOff_Push).Ref(b.Static(12));
            b.Op(Op::SLPtr_SetDP);
            b.Op(Op::Remove).U32(4);
            // Both paths meet here, so a cast that raised is also checked to have left the
            // variable unchanged. From the C part to D the variable goes from object + 12 to
            // object, a difference of -12.
            b.Op(Op::DP_PushMem).U32(4);
            b.Op(Op::BPOffDrf_Push).I32(0);
            b.Op(Op::SL_Inc).I32(t.From < 0 ? 0 : t.From);
            EmitDifference(b);
            Keep(b, 0);
        });
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(1), t.Raised);
        if (t.From < 0) {
            // With a null variable the difference in static 0 would depend on the object's
            // address, so the variable itself, in static 3, is checked instead.
            EXPECT_EQ(run.Static(3), 0);
        } else {
            EXPECT_EQ(run.Static(0), t.Offset);
        }
    }
}

TEST_F(RunTypes, MetatypeOfAnObjectIsItsClassRowCounted) {
    const KRunOutcome run = RunDiamond([](KDiamond &p) {
        auto &b = p.b;
        p.NewD();
        for (const int32_t part : {0, kSecondPart}) {
            b.Op(Op::PushInt).I32(-1);
            b.Op(Op::BPOffDrf_Push).I32(0);
            b.Op(Op::SL_Inc).I32(part);
            b.Op(Op::SLRef_2Rtti_SLPRef);
            b.Op(Op::Remove).U32(4);
            // A difference of 0 means the metatype is D's first row; the C part's own row would
            // give another address.
            b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(p.d));
            EmitDifference(b);
            Keep(b, part == 0 ? 0 : 1);  // both are D's first row
        }
        b.Op(Op::PushInt).I32(-1);
        b.Op(Op::PushInt).I32(0);
        b.Op(Op::SLRef_2Rtti_SLPRef);  // null gives null
        b.Op(Op::Remove).U32(4);
        Keep(b, 2);
        // The count is read after all three queries, so it also shows that the null query added
        // nothing.
        b.Op(Op::AssemblyOff_Assign_DP).Ref(b.ClassPointer(p.d));
        b.Op(Op::DPOff_SetDP).I32(kRttiRefCount);
        b.Op(Op::DP_PushMem).U32(4);
        Keep(b, 3);
    });
    EXPECT_EQ(run.Output, OkLine(0));
    EXPECT_EQ(run.Static(0), 0);
    EXPECT_EQ(run.Static(1), 0);
    EXPECT_EQ(run.Static(2), 0);
    EXPECT_EQ(run.Static(3), 3);  // 1 of the image, 2 metatype references
}

TEST_F(RunTypes, ExceptionIsTestsThePendingObjectsClass) {
    RunSnippets({
        {"own class, the root class, another class, and nothing pending",
         [](KTestProgram &p) {
             auto &b = p.b;
             const KClassRef cast = p.Raised(KRaisedException::InvalidCast);
             b.Op(Op::AllocateObject_PushRef).U32(16);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cast)).I32(0);
             // Takes the new object off the stack and makes it the pending exception that the loop
             // tests.
             b.Op(Op::Exception_Pop);
             uint32_t slot = 0;
             for (const KClassRef target : {cast, p.exception, p.Raised(KRaisedException::NoObject)}) {
                 b.Op(Op::PushInt).I32(-1);
                 b.Op(Op::Exception_Is).Ref(b.ClassPointer(target));
                 Keep(b, slot++);
             }
             // Takes the exception back onto the stack and releases it, so the last query runs
             // with nothing pending and must give 0.
             b.Op(Op::Exception_PushHide);
             b.Op(Op::SL_SafeRefRemove_1);
             b.Op(Op::DestructorTail_2);
             b.Op(Op::PushInt).I32(-1);
             b.Op(Op::Exception_Is).Ref(b.ClassPointer(p.exception));
             Keep(b, slot++);
         },
         {1, 1, 0, 0}},
    });
}

TEST_F(RunTypes, ADamagedChainOfRowsEndsTheRun) {
    KTestProgram p;
    auto &b = p.b;
    const KClassRef probe = p.AddClass(12);
    // Two classes, each the other's ancestor.
    const KClassRef looped = p.AddClass(12, KClassRef{probe.Id + 2});
    const KClassRef other = p.AddClass(12, looped);
    // Without this match the rows would form no loop and the test would prove nothing.
    ASSERT_EQ(other.Id, probe.Id + 2);
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(looped));
    // probe lies outside the loop, so no match can end the walk from looped to other and back.
    b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(probe));
    // Taken just before the instruction is emitted, so it is the offset the error message must
    // name.
    const uint32_t at = b.CodeSize();
    b.Op(Op::SLPRef_Is_SLRtti_SLPP);
    const KRunOutcome run = p.Run();
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, InternalLine("OpOffset=" + std::to_string(at) + "; The class rows form an endless chain"));
}

}  // namespace
