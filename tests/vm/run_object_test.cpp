// Objects, reference counts, the two-step releases and Memory blocks.
#include "RunHarness.h"

namespace {

using Op = KVMOp;
using P = KTestProgram;

class RunObjects : public RunTest {};

// Pushes the count word of the object whose address static word `slot` holds (DP changes).
void PushCountOf(KImageBuilder &b, uint32_t slot) {
    b.Op(Op::AssemblyOff_Assign_DP).Ref(b.Static(4 * slot));
    b.Op(Op::DPDrf_SafePushRef);  // DP = the object; it gains a count ...
    b.Op(Op::Remove).U32(4);
    b.Op(Op::DPOff_SetDP).I32(kObjRefCount);
    b.Op(Op::DP_PushMem).U32(4);  // ... so the count read is one more than before
}

TEST_F(RunObjects, AllocationGivesAZeroedObjectWithCountOne) {
    RunSnippets({
        {"AllocateObject_PushRef",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::AllocateObject_PushRef).U32(12);
             b.Op(Op::DP_Push);
             b.Op(Op::BPOffDrf_Push).I32(0);
             EmitDifference(b);
             Keep(b, 0);  // DP and the top hold the object
             b.Op(Op::DPOff_SetDP).I32(kObjRefCount);
             b.Op(Op::DP_PushMem).U32(12);
             Keep(b, 3);
             Keep(b, 2);
             Keep(b, 1);
         },
         {0, 1, 0, 0}},
        {"header initialisation from a class row, also of an embedded part",
         [](P &p) {
             auto &b = p.b;
             const KClassRef cls = p.AddClass(24);
             b.Op(Op::AllocateObject_PushRef).U32(24);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(0);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj).Ref(b.ClassPointer(cls)).I32(0).I32(8);
             for (const int32_t part : {0, 8}) {
                 b.Op(Op::BPOffDrf_SetDP).I32(0);
                 b.Op(Op::DPOff_SetDP).I32(part);
                 b.Op(Op::DP_PushMem).U32(4);  // the header word
                 Keep(b, part == 0 ? 0 : 2);
                 b.Op(Op::BPOffDrf_SetDP).I32(0);
                 b.Op(Op::DPOff_SetDP).I32(part + 4);
                 b.Op(Op::DP_PushMem).U32(4);  // the class link ...
                 b.Op(Op::BPOffDrf_Push).I32(0);
                 b.Op(Op::SL_Inc).I32(part);
                 b.Op(Op::SLP_SLIntMultiplyOff_SLP).I32(1);  // ... plus the part: the class pointer
                 b.Op(Op::Remove).U32(4);
                 b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(cls));
                 EmitDifference(b);
                 Keep(b, part == 0 ? 1 : 3);
             }
         },
         {4, 0, 4, 0}},
        {"a part whose header word is set keeps it: only its class link follows a later row",
         [](P &p) {
             auto &b = p.b;
             KClassDef whole;
             whole.Rows.resize(2);
             whole.Rows[0].MemorySize = 24;
             whole.Rows[1].DeltaToWholeHeader = 12;  // the part at 8 of the whole object
             const KClassRef derived = b.AddClass(whole);
             const KClassRef parent = p.AddClass(16);
             b.Op(Op::AllocateObject_PushRef).U32(24);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj).Ref(b.ClassPointer(derived, 1)).I32(0).I32(8);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj).Ref(b.ClassPointer(parent)).I32(0).I32(8);
             b.Op(Op::BPOffDrf_SetDP).I32(0);
             b.Op(Op::DPOff_SetDP).I32(8);
             b.Op(Op::DP_PushMem).U32(4);  // the header word: still the whole object's
             Keep(b, 0);
             b.Op(Op::BPOffDrf_SetDP).I32(0);
             b.Op(Op::DPOff_SetDP).I32(12);
             b.Op(Op::DP_PushMem).U32(4);  // the class link, plus the part: the parent's row
             b.Op(Op::BPOffDrf_Push).I32(0);
             b.Op(Op::SL_Inc).I32(8);
             b.Op(Op::SLP_SLIntMultiplyOff_SLP).I32(1);
             b.Op(Op::Remove).U32(4);
             b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(parent));
             EmitDifference(b);
             Keep(b, 1);
         },
         {12, 0}},
    });
}

TEST_F(RunObjects, CountedPushesAndStores) {
    RunSnippets({
        {"every counted push and store adds one; the Safe forms skip null",
         [](P &p) {
             auto &b = p.b;
             const KImageRef object = b.Static(32), null = b.Static(36);  // words 8 and 9
             b.Op(Op::AllocateObject_PushRef).U32(16);                    // count 1
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(p.AddClass(16))).I32(0);
             Keep(b, 8);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::AssemblyOff_Assign_DP).Ref(object);
             b.Op(Op::DPDrf_SafePushRef);     // 2
             b.Op(Op::DP_PushRef);            // 3
             b.Op(Op::DPOff_PushRef).I32(0);  // 4
             b.Op(Op::DP_AssignRef_SL);       // 5
             b.Op(Op::DP_AssignRef_SLP);      // 6
             b.Op(Op::AssemblyOff_Assign_DP).Ref(object);
             b.Op(Op::DPDrf_SafeAssignRef_SLP);  // 7
             b.Op(Op::AssemblyOff_Assign_DP).Ref(object);
             b.Op(Op::E_DPDrfNN_PushRef).To(p.start);  // 8
             b.Op(Op::AssemblyOff_Assign_DP).Ref(object);
             b.Op(Op::E_DPDrfNNOff_PushRef).To(p.start).I32(0);  // 9
             b.Op(Op::AssemblyOff_Assign_DP).Ref(object);
             b.Op(Op::DPOffSafeDrf_IncRefCatcher).I32(0);  // 10
             b.Op(Op::DPOffSafeDrf_IncRefCatcher).I32(4);  // the null word: nothing
             b.Op(Op::E_DPDrfNN_SetDP).To(p.start);
             b.Op(Op::DPOff_IncObjCatcher).I32(0);  // 11
             b.Op(Op::AssemblyOff_Assign_DP).Ref(null);
             b.Op(Op::DPDrf_SafePushRef);  // null: nothing
             b.Op(Op::AssemblyOff_Assign_DP).Ref(null);
             b.Op(Op::DPDrf_SafeAssignRef_SLP);
             PushCountOf(b, 8);
             Keep(b, 2);
         },
         {0, 0, 12}},
        {"literals and prebuilt objects are counted like any object",
         [](P &p) {
             auto &b = p.b;
             const KImageRef literal = b.String(u"abc");
             const KImageRef prebuilt = b.Object(p.AddClass(12), 12);
             b.Op(Op::PushStringRef).Ref(literal);
             Keep(b, 8);
             b.Op(Op::AssemblyOff_PushRef).Ref(prebuilt);
             Keep(b, 9);
             PushCountOf(b, 8);
             Keep(b, 2);
             PushCountOf(b, 9);
             Keep(b, 3);
         },
         {0, 0, 3, 3}},
        {"Null_Assign_SLDrf clears a variable without a release",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(5);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);
             b.Op(Op::Null_Assign_SLDrf);
             b.Op(Op::Remove).U32(4);
             Keep(b, 0);
         },
         {0}},
    });
}

// The release table: each first half with its second half, on an object with count 1 (the
// destructor runs, then the block is freed), with count 2 (the count drops, the second half is
// skipped) and on null (nothing is released, the second half is skipped). The object is the
// first local, BP + 0; its destructor keeps its this in word 5.
struct KReleaseForm {
    Op First;
    Op Second;
    KEmit Setup;         // the stack and DP the first half needs
    int32_t Depth;       // SP - BP afterwards
    bool KeepsVariable;  // BP + 0 still holds the object afterwards (else it was assigned)
};

TEST_F(RunObjects, ReleasesRunTheDestructorOnlyForTheLastReference) {
    const auto pushAddress = [](KImageBuilder &b, int32_t at) {
        b.Op(Op::BPOff_SetDP).I32(at);
        b.Op(Op::DP_Push);
    };
    const KReleaseForm forms[] = {
        {Op::DPDrf_SafeAssignRef2Ref_SLDrf_1, Op::E_DestructorTail_2,
         [&](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);  // the new value, null, at BP + 4
             pushAddress(b, 0);
             b.Op(Op::BPOff_SetDP).I32(4);
         },
         12, false},
        {Op::SLDrf_SafeAssignRef2Ref_SLPDrf_1, Op::DestructorTail_2,
         [&](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             pushAddress(b, 0);
             pushAddress(b, 4);
         },
         16, false},
        {Op::DP_AssignRef2Ref_SLDrf_1, Op::E_DestructorTail_2,
         [&](KImageBuilder &b) {
             pushAddress(b, 0);
             b.Op(Op::AssemblyOff_Assign_DP).Ref(b.String(u"new"));
         },
         8, false},
        {Op::SL_Assign2Ref_SLPDrf__SL_Nulling_1, Op::DestructorTail_2,
         [&](KImageBuilder &b) {
             pushAddress(b, 0);
             b.Op(Op::PushInt).I32(0);
         },
         12, false},
        {Op::Null_Assign2Ref_SLDrf_1, Op::E_DestructorTail_2, [&](KImageBuilder &b) { pushAddress(b, 0); }, 8, false},
        {Op::DPOffSafeDrf_DecRefCatcher_1, Op::DestructorTail_2,
         [&](KImageBuilder &b) { b.Op(Op::BPOff_SetDP).I32(-8); },  // Off 8 below
         4, true},
        {Op::SLSafeDrfOff_DecObjCatcher__SL_Remove_1, Op::DestructorTail_2,
         [&](KImageBuilder &b) { b.Op(Op::BPOffDrf_Push).I32(0); }, 4, true},
        {Op::E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1, Op::E_DestructorTail_2,
         [&](KImageBuilder &b) { b.Op(Op::BPOffDrf_Push).I32(0); }, 4, true},
        {Op::SL_SafeRefRemove_1, Op::DestructorTail_2, [&](KImageBuilder &b) { b.Op(Op::BPOffDrf_Push).I32(0); }, 4,
         true},
        {Op::E_SL_SafeRefRemove_1, Op::E_DestructorTail_2, [&](KImageBuilder &b) { b.Op(Op::BPOffDrf_Push).I32(0); }, 4,
         true},
        {Op::BPOffDrf_SafeRefRemove_1, Op::DestructorTail_2, [](KImageBuilder &) {}, 4, true},
    };
    for (const KReleaseForm &form : forms) {
        for (const int count : {0, 1, 2}) {  // 0: the variable holds null
            SCOPED_TRACE(std::string(VMOpInfo(form.First).Name) + " at count " + std::to_string(count));
            KTestProgram p;
            auto &b = p.b;
            const KLabel destructor = b.NewLabel(), bad = b.NewLabel(), end = b.NewLabel();
            const KClassRef cls = p.AddClass(16, {}, &destructor);
            if (count == 0) {
                b.Op(Op::PushInt).I32(0);
            } else {
                b.Op(Op::AllocateObject_PushRef).U32(16);
                b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(0);
            }
            b.Op(Op::BPOffDrf_Push).I32(0);
            Keep(b, 6);
            if (count == 2) {
                b.Op(Op::BPOff_SetDP).I32(0);
                b.Op(Op::DPOffSafeDrf_IncRefCatcher).I32(0);
            }
            form.Setup(b);
            b.Op(form.First);
            for (int i = 0; i < VMOpInfo(form.First).OperandCount; ++i) {
                if (VMOpInfo(form.First).Operands[i].Kind == KVMOperandKind::Route)
                    b.To(bad);
                else
                    b.I32(form.First == Op::DPOffSafeDrf_DecRefCatcher_1 ? 8 : 0);
            }
            b.Op(form.Second);
            if (form.Second == Op::E_DestructorTail_2) b.To(bad);
            KeepDepth(b, 1);
            b.Op(Op::BPOffDrf_Push).I32(0);
            Keep(b, 4);  // the variable afterwards
            if (count == 2) {
                PushCountOf(b, 6);
                Keep(b, 2);
            }
            p.SkipBad(bad, 7);
            b.Op(Op::Jump).To(end);
            b.Bind(destructor);
            b.Op(Op::BPOffDrf_Push).I32(-12);
            Keep(b, 5);
            b.Op(Op::Return);
            b.Bind(end);
            const KRunOutcome run = p.Run();
            EXPECT_EQ(run.Output, OkLine(0));
            EXPECT_EQ(run.Static(1), form.Depth);
            EXPECT_EQ(run.Static(7), 0);  // no route taken
            if (count == 0) {
                EXPECT_EQ(run.Static(5), 0);  // no destructor, nothing to free
                EXPECT_EQ(run.LiveBlocks, 0u);
            } else if (count == 1) {
                EXPECT_EQ(run.Static(5), run.Static(6));  // the destructor ran with the object
                EXPECT_EQ(run.LiveBlocks, 0u);            // and the block went
            } else {
                EXPECT_EQ(run.Static(5), 0);
                EXPECT_EQ(run.Static(2), 2);  // 1, plus the one PushCountOf adds
                EXPECT_EQ(run.LiveBlocks, 1u);
            }
            if (count != 0) {
                // The forms that release a variable or field in place leave the pointer in it.
                EXPECT_EQ(run.Static(4) == run.Static(6), form.KeepsVariable);
            }
        }
    }
}

// Releases the last reference, the pointer on top of the stack (BP + 4): in place through the
// variable (the slot is removed afterwards) or from the stack top.
void ReleaseLastReferenceOnTop(KImageBuilder &b, bool inPlace) {
    if (inPlace) {
        b.Op(Op::BPOffDrf_SafeRefRemove_1).I32(4);
        b.Op(Op::DestructorTail_2);
        b.Op(Op::Remove).U32(4);
    } else {
        b.Op(Op::SL_SafeRefRemove_1);
        b.Op(Op::DestructorTail_2);
    }
}

// A destructor at `label` that keeps its this in static word `slot`.
void DestructorKeepingThis(KImageBuilder &b, KLabel label, uint32_t slot) {
    b.Bind(label);
    b.Op(Op::BPOffDrf_Push).I32(-12);
    Keep(b, slot);
    b.Op(Op::Return);
}

TEST_F(RunObjects, ReleasingALaterPartDestroysTheWholeObject) {
    // A class of two rows: its own and a part 8 bytes in, whose destructor slot leads back to the
    // whole object. The last reference goes through the part.
    for (const bool pushing : {false, true}) {
        SCOPED_TRACE(pushing ? "released in place" : "released from the stack top");
        KTestProgram p;
        auto &b = p.b;
        const KLabel destructor = b.NewLabel(), end = b.NewLabel();
        KClassDef def;
        KRowDef whole;
        whole.MemorySize = 24;
        whole.Virtuals.push_back({0, destructor});
        KRowDef part;
        part.DeltaToWholeHeader = 12;
        part.Virtuals.push_back({-8, destructor});
        def.Rows = {whole, part};
        const KClassRef cls = b.AddClass(def);
        b.Op(Op::AllocateObject_PushRef).U32(24);
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(0);
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj).Ref(b.ClassPointer(cls, 1)).I32(0).I32(8);
        b.Op(Op::BPOffDrf_Push).I32(0);
        Keep(b, 6);                                   // the whole object
        b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(8);  // its part
        b.Op(Op::DP_Push);
        ReleaseLastReferenceOnTop(b, pushing);
        b.Op(Op::Jump).To(end);
        DestructorKeepingThis(b, destructor, 5);
        b.Bind(end);
        const KRunOutcome run = p.Run();
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(5), run.Static(6));
        EXPECT_EQ(run.LiveBlocks, 0u);
    }
}

TEST_F(RunObjects, ReleasingAnEmbeddedObjectDestroysItsOwner) {
    // An owner of 28 bytes holds at 12 an object of another class (an unused count word before it
    // at 8) whose header word leads to the owner's count word. The last reference goes through the
    // embedded object: the owner's destructor runs with the owner as this, the embedded class's
    // does not, and the owner's block is freed.
    for (const bool pushing : {false, true}) {
        SCOPED_TRACE(pushing ? "released in place" : "released from the stack top");
        KTestProgram p;
        auto &b = p.b;
        const KLabel ownerDestructor = b.NewLabel(), innerDestructor = b.NewLabel(), end = b.NewLabel();
        KClassDef owner;
        owner.Rows = {KRowDef{}};
        owner.Rows[0].MemorySize = 28;
        owner.Rows[0].Virtuals.push_back({0, ownerDestructor});
        KClassDef inner;
        inner.Rows = {KRowDef{}};
        inner.Rows[0].Virtuals.push_back({0, innerDestructor});
        const KClassRef ownerClass = b.AddClass(owner), innerClass = b.AddClass(inner);
        b.Op(Op::AllocateObject_PushRef).U32(28);
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(ownerClass)).I32(0);
        b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(12);
        b.Op(Op::DPDrf_IntAddValue).I32(16);  // the embedded object's header word, kept by its row
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj).Ref(b.ClassPointer(innerClass)).I32(0).I32(12);
        b.Op(Op::BPOffDrf_Push).I32(0);
        Keep(b, 6);  // the owner
        b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(12);
        b.Op(Op::DP_Push);
        ReleaseLastReferenceOnTop(b, pushing);
        b.Op(Op::Jump).To(end);
        DestructorKeepingThis(b, ownerDestructor, 5);
        DestructorKeepingThis(b, innerDestructor, 7);
        b.Bind(end);
        const KRunOutcome run = p.Run();
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(5), run.Static(6));
        EXPECT_EQ(run.Static(7), 0);
        EXPECT_EQ(run.LiveBlocks, 0u);
    }
}

TEST_F(RunObjects, CheckedReleasesTakeTheirRouteWithAnExceptionPending) {
    RunSnippets({
        {"count above 1: the count drops, the slot goes, the route is taken",
         [](P &p) {
             auto &b = p.b;
             const KLabel route = b.NewLabel(), bad = b.NewLabel();
             b.Op(Op::AllocateObject_PushRef).U32(16);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(p.AddClass(16))).I32(0);
             Keep(b, 8);
             b.Op(Op::AssemblyOff_Assign_DP).Ref(b.Static(32));
             b.Op(Op::DPDrf_SafePushRef);  // count 2
             b.Op(Op::PushStringRef).Ref(b.String(u"e"));
             b.Op(Op::Exception_Pop);
             b.Op(Op::E_SL_SafeRefRemove_1).To(route);
             b.Op(Op::E_DestructorTail_2).To(bad);
             b.Op(Op::Jump).To(bad);
             b.Bind(route);
             b.Op(Op::Exception_Drop);
             KeepDepth(b, 1);
             PushCountOf(b, 8);
             Keep(b, 2);
             p.SkipBad(bad, 3);
         },
         {0, 0, 2, 0}},
        {"a destructor that leaves an exception sends E_DestructorTail_2 to its route",
         [](P &p) {
             auto &b = p.b;
             const KLabel destructor = b.NewLabel(), route = b.NewLabel(), bad = b.NewLabel();
             const KClassRef cls = p.AddClass(16, {}, &destructor);
             b.Op(Op::AllocateObject_PushRef).U32(16);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(0);
             b.Op(Op::E_SL_SafeRefRemove_1).To(bad);
             b.Op(Op::E_DestructorTail_2).To(route);
             b.Op(Op::Jump).To(bad);
             b.Bind(destructor);
             b.Op(Op::PushStringRef).Ref(b.String(u"e"));
             b.Op(Op::Exception_Pop);
             b.Op(Op::Return);
             b.Bind(route);
             b.Op(Op::Exception_Drop);
             KeepDepth(b, 0);
             p.SkipBad(bad, 1);
         },
         {0, 0}},
    });
}

TEST_F(RunObjects, AssigningAVariableItsOwnObjectKeepsIt) {
    KTestProgram p;
    auto &b = p.b;
    const KLabel destructor = b.NewLabel(), end = b.NewLabel();
    const KClassRef cls = p.AddClass(16, {}, &destructor);
    b.Op(Op::AllocateObject_PushRef).U32(16);  // count 1, the variable at BP + 0
    b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(0);
    b.Op(Op::BPOff_SetDP).I32(0);
    b.Op(Op::DP_Push);
    b.Op(Op::BPOffDrf_SetDP).I32(0);  // DP = the object itself
    b.Op(Op::DP_AssignRef2Ref_SLDrf_1);
    b.Op(Op::E_DestructorTail_2).To(end);
    b.Op(Op::Jump).To(end);
    b.Bind(destructor);
    b.Op(Op::PushInt).I32(1);
    Keep(b, 5);
    b.Op(Op::Return);
    b.Bind(end);
    const KRunOutcome run = p.Run();
    EXPECT_EQ(run.Output, OkLine(0));
    EXPECT_EQ(run.Static(5), 0);
    EXPECT_EQ(run.LiveBlocks, 1u);
}

// An object whose constructor never ran (an argument of its construction threw) has no header: its
// release finds its count in the word before it and frees it without a destructor.
TEST_F(RunObjects, AnUnconstructedObjectIsFreedByItsRelease) {
    for (const bool routed : {false, true}) {
        SCOPED_TRACE(routed ? "routed" : "plain");
        KTestProgram p;
        auto &b = p.b;
        b.Op(Op::AllocateObject_PushRef).U32(16);  // count 1
        if (routed) {
            b.Op(Op::E_SL_SafeRefRemove_1).I32(0);
            b.Op(Op::E_DestructorTail_2).I32(0);
        } else {
            b.Op(Op::SL_SafeRefRemove_1);
            b.Op(Op::DestructorTail_2);
        }
        KeepDepth(b, 1);
        const KRunOutcome run = p.Run();
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(1), 0);
        EXPECT_EQ(run.LiveBlocks, 0u);
    }
}

TEST_F(RunObjects, ObjectsOfTheImageAreNeverDestroyed) {
    RunSnippets({
        {"a balanced release of a literal, then unbalanced ones of it, a prebuilt object and a class row",
         [](P &p) {
             auto &b = p.b;
             const KLabel destructor = b.NewLabel(), end = b.NewLabel();
             const KImageRef literal = b.String(u"abc");
             const KImageRef prebuilt = b.Object(p.AddClass(12, {}, &destructor), 12);
             b.Op(Op::AssemblyOff_Push).Ref(literal);
             Keep(b, 8);
             b.Op(Op::AssemblyOff_Push).Ref(prebuilt);
             Keep(b, 9);
             b.Op(Op::PushStringRef).Ref(literal);  // count 2, back to 1
             b.Op(Op::SL_SafeRefRemove_1);
             b.Op(Op::DestructorTail_2);
             for (const KImageRef object : {literal, literal, prebuilt, prebuilt}) {
                 b.Op(Op::AssemblyOff_Push).Ref(object);  // no count: the release is unbalanced
                 b.Op(Op::SL_SafeRefRemove_1);
                 b.Op(Op::DestructorTail_2);
             }
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::AssemblyOff_Push).Ref(literal);
             b.Op(Op::SLRef_2Rtti_SLPRef);  // the string class's row, counted
             b.Op(Op::Remove).U32(4);
             b.Op(Op::SL_SafeRefRemove_1);
             b.Op(Op::DestructorTail_2);
             b.Op(Op::AssemblyOff_Push).Ref(b.ClassPointer(b.StringClass()));
             b.Op(Op::SL_SafeRefRemove_1);  // one more than was taken
             b.Op(Op::DestructorTail_2);
             PushCountOf(b, 8);
             Keep(b, 2);
             PushCountOf(b, 9);
             Keep(b, 3);
             b.Op(Op::Jump).To(end);
             b.Bind(destructor);
             b.Op(Op::PushInt).I32(-1);
             Keep(b, 4);
             b.Op(Op::Return);
             b.Bind(end);
         },
         {0, 0, 2, 2, 0}},
    });
}

TEST_F(RunObjects, MemoryBlocks) {
    RunSnippets({
        {"allocate, fill, move, grow, free",
         [](P &p) {
             auto &b = p.b;
             b.Op(Op::PushInt).I32(0);  // BP + 0: the block
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(16);
             b.Op(Op::ReallocateMem_SLPP);  // a new block of 16 bytes
             b.Op(Op::Remove).U32(8);
             b.Op(Op::PushInt).I32(0x01020304);  // BP + 4: a source word
             b.Op(Op::BPOff_SetDP).I32(4);
             b.Op(Op::DP_Push);
             b.Op(Op::BPOffDrf_Push).I32(0);
             b.Op(Op::PushInt).I32(4);
             b.Op(Op::SLPPDrf_MemMoveSLInt_SLPDrf);  // block[0..4) = the word
             b.Op(Op::Remove).U32(12);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::BPOffDrf_Push).I32(0);
             b.Op(Op::PushInt).I32(4096);
             b.Op(Op::ReallocateMem_SLPP);  // grown: the content stays
             b.Op(Op::Remove).U32(8);
             b.Op(Op::SLPtr_SetDP);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 0);
             b.Op(Op::PushInt).I32(4);
             b.Op(Op::Nulling_SLPPDrf_SLPInt);  // the first 4 bytes at the block (SLP) cleared
             b.Op(Op::Remove).U32(4);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 1);
             b.Op(Op::FreeMem);
             b.Op(Op::Remove).U32(4);
             b.Op(Op::PushInt).I32(-1);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(0x7FFFFFFF);
             b.Op(Op::ReallocateMem_SLPP);  // no room: 0, as realloc says
             b.Op(Op::Remove).U32(8);
             Keep(b, 2);
             b.Op(Op::Remove).U32(4);
         },
         {0x01020304, 0, 0}},
    });
}

TEST_F(RunObjects, FaultsOfObjectsAndBlocksEndTheRun) {
    const std::string notLive = "Free or reallocation of a block that is not a live heap block";
    RunFailures({
        {"an object larger than memory", [](KImageBuilder &b) { b.Op(Op::AllocateObject_PushRef).U32(0xFFFFFFF0); },
         "[Runtime error] Недостаточно оперативной памяти\n"},
        {"a block freed twice",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(16);
             b.Op(Op::ReallocateMem_SLPP);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::FreeMem);
             b.Op(Op::FreeMem);  // code offset 22 + 3 * 8 + 1 + 8 + 1
         },
         InternalLine("OpOffset=56; FreeMem: " + notLive)},
        {"a reallocation of a made-up block",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(0x20000);
             b.Op(Op::PushInt).I32(16);
             b.Op(Op::ReallocateMem_SLPP);
         },
         InternalLine("OpOffset=46; ReallocateMem_SLPP: " + notLive)},
        {"a negative length",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(-1);
             b.Op(Op::Nulling_SLPPDrf_SLPInt);
         },
         InternalLine("OpOffset=46; Negative length: -1")},
        {"a move to the top of the 32-bit space",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0x20000);
             b.Op(Op::PushInt).U32(0xFFFFFFF0);
             b.Op(Op::PushInt).I32(32);
             b.Op(Op::SLPPDrf_MemMoveSLInt_SLPDrf);
         },
         InternalLine("OpOffset=46; Memory block outside the machine's memory: address=4294967280, length=32")},
        {"an object tail over a literal",
         [](KImageBuilder &b) {
             b.Op(Op::PushStringRef).Ref(b.String(u"x"));
             b.Op(Op::DestructorTail_2);
         },
         InternalLine("OpOffset=30; Object release: " + notLive)},
        // A count above 1 after the destructor: a reference it stored. The block is not freed.
        {"an object tail over an object still referenced",
         [](KImageBuilder &b) {
             b.Op(Op::AllocateObject_PushRef).U32(16);
             b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(b.AddClass(16))).I32(0);
             b.Op(Op::DP_PushRef);
             b.Op(Op::DestructorTail_2);
         },
         "[Runtime error] The destructor of class '' left a reference to its object\n"},
    });
}

TEST_F(RunObjects, NoRoomForAnExceptionObjectIsARuntimeError) {
    KTestProgram p;
    auto &b = p.b;
    constexpr uint32_t kHuge = 0x01000000;  // the largest raised object an image may ask for
    b.SetRaised(KRaisedException::NoObject, kHuge, p.constructors[0]);
    const KLabel fill = b.Here(), full = b.NewLabel();
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::PushInt).I32(kHuge);
    b.Op(Op::ReallocateMem_SLPP);  // Memory blocks until the heap has no room for one more
    b.Op(Op::Remove).U32(8);
    b.Op(Op::SLBoolDrf_FalseJump__Remove).To(full);
    b.Op(Op::Jump).To(fill);
    b.Bind(full);
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::E_Throw).To(full);  // raises ExceptionNoObject
    const KRunOutcome run = p.Run();
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, "[Runtime error] Недостаточно оперативной памяти\n");
}

}  // namespace
