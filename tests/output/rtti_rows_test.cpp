// The rows of the RTTI part as the RTTI pass writes them from classes completed by pass 1, with
// their links applied.
#include "OutputTestSupport.h"

#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "output/OutputState.h"
#include "output/RttiWriter.h"
#include "vm/ImageFormat.h"
#include "vm/VmMemory.h"

namespace {

// Compiles short scripts as far as the RTTI part and reads the written rows back field by field,
// comparing them with the row positions, slot lists and sizes in the class model. Links between
// rows are distances, so their expected values are computed from the model's positions. The second
// fixture goes on to a written image, whose hand-made start procedure uses both rows of one object
// in a type test and a cast.
class RttiRows : public OutputTest {
protected:
    // Reads a four-byte field at byte offset `at`. The one-byte flags are read as k[...] instead,
    // since a four-byte read would take in their neighbours.
    static int32_t I32(const uint8_t *k, int32_t at) { return ReadI32(k + at); }
};

TEST_F(RttiRows, TheRootClassHasOneRowWithoutAncestor) {
    AfterRttiLinks("class A { }", [](KScriptEngine &engine) {
        const KScriptClass *object = engine.ClassObject;
        ASSERT_EQ(object->Rttis.Count(), 1);
        const uint8_t *k = Row(engine, object);
        EXPECT_EQ(I32(k, kRttiRefCount), 1);
        EXPECT_EQ(I32(k, kRttiHeaderWord), 4);
        EXPECT_EQ(I32(k, kRttiType), 2);
        EXPECT_EQ(I32(k, kRttiAncestorDelta), 0);
        EXPECT_EQ(I32(k, kRttiRealDelta), 0);
        EXPECT_EQ(k[kRttiIsAggregated], 0);
        EXPECT_EQ(k[kRttiIsLast], 1);
        EXPECT_EQ(I32(k, kRttiDeltaToWholeHeader), 4);
        // Every row's class link leads to Metatype's first row; Metatype's own is 0.
        const int32_t metatype = engine.ClassMetatype->Rttis[0].RttiRowPosition;
        // The link counts from the start position of the row that holds it: a row at 100 and
        // Metatype's at 300 would give 200.
        EXPECT_EQ(I32(k, kRttiClassLink), metatype - object->Rttis[0].RttiRowPosition);
        EXPECT_EQ(I32(Row(engine, engine.ClassMetatype), kRttiClassLink), 0);
    });
}

// The pipeline lends the output the RTTI part for the pass alone; a row written without it is an
// internal error, not a write through a stale pointer.
TEST_F(RttiRows, ThePartIsLentForThePassAlone) {
    AfterRttiLinks("class A { }", [](KScriptEngine &engine) {
        EXPECT_EQ(engine.Output->RttiPart, nullptr);
        EXPECT_THROW(WriteClassRttiChain(&engine, engine.ClassObject), EKUnexpectedExecutionPoint);
    });
}

TEST_F(RttiRows, AClassWithOneParentHasOneRowFollowedByItsRecord) {
    AfterRttiLinks("class A { public virtual f() { } public virtual g() { } }", [](KScriptEngine &engine) {
        const KScriptClass *a = Find(engine, u"A");
        ASSERT_EQ(a->Rttis.Count(), 1);
        const uint8_t *k = Row(engine, a);
        const int m = a->Rttis[0].VirtualRoutines.Count();
        EXPECT_EQ(m, 3);  // the destructor, f, g
        EXPECT_EQ(I32(k, kRttiVirtualCount), m);
        EXPECT_EQ(I32(k, kRttiRealDelta), 0);
        EXPECT_EQ(k[kRttiIsLast], 1);
        EXPECT_EQ(k[kRttiIsAggregated], 1);
        // The delta grows by 8 bytes for each virtual slot, as the record stands behind them:
        // three slots give 52 + 8 * 3 = 76.
        EXPECT_EQ(I32(k, kRttiClassInfoDelta), 52 + 8 * m);
        EXPECT_EQ(I32(k, kRttiAncestorDelta),
                  engine.ClassObject->Rttis[0].RttiRowPosition - a->Rttis[0].RttiRowPosition);
        EXPECT_EQ(uint32_t(I32(k, kRttiMemorySize)), uint32_t(a->ValueSize));
        EXPECT_EQ(k[kRttiIsStruct], 0);
        EXPECT_EQ(k[kRttiIsNeedReferenceManagement], 1);
        EXPECT_EQ(I32(k, kRttiStackSize), 4);
    });
}

TEST_F(RttiRows, LaterRowsLeadBackToTheFirstAndToTheirParent) {
    AfterRttiLinks("class L { public virtual f() { } }\nclass R { public int r; public virtual g() { } }\n"
         "class Both : L, R { public override g() { } }",
         [](KScriptEngine &engine) {
             const KScriptClass *both = Find(engine, u"Both");
             const KScriptClass *r = Find(engine, u"R");
             ASSERT_EQ(both->Rttis.Count(), 2);
             const uint8_t *k0 = Row(engine, both, 0), *k1 = Row(engine, both, 1);
             EXPECT_EQ(k0[kRttiIsLast], 0);
             EXPECT_EQ(k1[kRttiIsLast], 1);
             EXPECT_EQ(k1[kRttiIsAggregated], 1);
             // The first row comes before the second, so the way back is negative: rows at 200 and
             // 300 would give 200 - 300 = -100.
             EXPECT_EQ(I32(k1, kRttiRealDelta), both->Rttis[0].RttiRowPosition - both->Rttis[1].RttiRowPosition);
             EXPECT_LT(I32(k1, kRttiRealDelta), 0);
             EXPECT_EQ(I32(k1, kRttiAncestorDelta), r->Rttis[0].RttiRowPosition - both->Rttis[1].RttiRowPosition);
             // Unlike a first row, whose delta leads to the record behind its slots, this one
             // repeats the ancestor link and so leads to R's row.
             EXPECT_EQ(I32(k1, kRttiClassInfoDelta), I32(k1, kRttiAncestorDelta));
             // The later row describes R: its size, its part's place.
             EXPECT_EQ(I32(k1, kRttiMemorySize), r->ValueSize);
             // The field holds the part's offset plus 4, which is why the root's row has 4 for
             // offset 0. R's part must lie above 0 because L's comes first.
             const int32_t part = I32(k1, kRttiDeltaToWholeHeader) - 4;
             EXPECT_GT(part, 0);
             // Both slots of R's row run with this at the whole object: the destructor and the
             // override of g, which Both declares.
             ASSERT_EQ(I32(k1, kRttiVirtualCount), 2);
             // A call through this row starts with a pointer to R's part, while the code wants the
             // start of Both: for a part at 8 the delta would be -8.
             EXPECT_EQ(I32(k1, kRttiVirtualEntries + kVirtualThisDelta), -part);
             EXPECT_EQ(I32(k1, kRttiVirtualEntries + 8 + kVirtualThisDelta), -part);
         });
}

TEST_F(RttiRows, OverriddenSlotsLeadToTheOverridingCode) {
    AfterRttiLinks("class R { public virtual g() { } }\nclass D : R { public override g() { } }",
        [&](KScriptEngine &engine) {
            const KScriptClass *r = Find(engine, u"R"), *d = Find(engine, u"D");
            // Code starts behind the RTTI part and ObjsSize more bytes. Taking this start off an
            // address gives a position comparable with CodePosition.
            const uint32_t codeStart = engine.Codegen->Assembly.Rtti->Size() + uint32_t(engine.ObjsSize);
            const auto target = [&](const KScriptClass *type) {
                // Skips one entry, the destructor's, to reach the slot of g.
                const uint32_t entry = uint32_t(type->Rttis[0].RttiRowPosition) + kRttiClassPointerInRow +
                                       kRttiVirtualEntries + kVirtualEntrySize;
                // The code link counts from the entry itself. With the entry at 300, a link of 900
                // and code from 1000 on, the result is 300 + 900 - 1000 = 200.
                return int64_t(entry) + ReadI32(engine.Codegen->Assembly.Rtti->Block() + entry + kVirtualCodeLink) -
                       int64_t(codeStart);
            };
            EXPECT_EQ(target(d), 200);  // the override
            EXPECT_EQ(target(r), 100);  // the ancestor keeps its own
        },
        [](KScriptEngine &engine) {
            // Gives each g a position of its own, so that the checks can tell which one a link
            // leads to. This must happen before the links are applied, or the rows would not carry
            // 100 and 200.
            for (const auto &[name, position] : {std::pair{u"R", 100}, std::pair{u"D", 200}}) {
                KScriptClass *type = Find(engine, name);
                for (auto &slot : type->Rttis[0].VirtualRoutines)
                    if (slot.Routine->Owner() == type && SameText(slot.Routine->Name, UString(u"g")))
                        slot.Routine->CodePosition = position;
            }
        });
}

TEST_F(RttiRows, ValueTypesDescribeTheirSizeAndReferences) {
    AfterRttiLinks("struct P { int x; int y; }\nstruct Q { string s; }\nstruct W { int a; Q q; }\nclass C { }",
         [](KScriptEngine &engine) {
             struct Case {
                 const char16_t *Name;
                 int IsStruct, Managed;
                 bool StackIsSize;
             };
             // P holds integers alone and needs no reference management. Q needs it for its
             // string, W only through the Q inside it. Structs lie on the stack whole, while a C
             // there is a 4-byte reference.
             for (const Case &t : {Case{u"P", 1, 0, true}, Case{u"Q", 1, 1, true}, Case{u"W", 1, 1, true},
                                   Case{u"C", 0, 1, false}}) {
                 SCOPED_TRACE(std::string(t.Name, t.Name + 1));
                 const KScriptClass *type = Find(engine, t.Name);
                 const uint8_t *k = Row(engine, type);
                 EXPECT_EQ(k[kRttiIsStruct], t.IsStruct);
                 EXPECT_EQ(k[kRttiIsNeedReferenceManagement], t.Managed);
                 EXPECT_EQ(I32(k, kRttiStackSize), t.StackIsSize ? type->ValueSize : 4);
             }
         });
}

}  // namespace

namespace {

// A class with Base on the chains of both its rows: a type test finds Base, a cast to it is
// ambiguous. The start procedure builds an X by hand and returns the test's answer or whether
// the cast raised ExceptionAmbiguousCast.
class RttiRowsRun : public OutputTest {
protected:
    std::string output;
    // Both questions are run in either mode; askCast only picks the answer returned. The offsets
    // and Remove sizes below rely on 4 bytes for each push.
    int Run(bool askCast) {
        KBuild build;
        build.Source = "class Base { }\nclass A : Base { }\nclass B : Base { }\nclass X : A, B { }\n"
                       "class Program { public static int Startup(string args) { return (0); } }\n";
        build.Framework = FrameworkWithLibraryConstructor;
        build.WithCode = true;
        build.Stop = false;
        build.Body = [askCast](KScriptEngine &engine, KBytecode &code) {
            const KScriptClass *x = Find(engine, u"X"), *base = Find(engine, u"Base");
            ASSERT_EQ(x->Rttis.Count(), 2);
            Emit(code, KVMOp::AllocateObject_PushRef, {x->ValueSize});  // BP + 0
            // Both parts of the object get their rows before it is tested or cast: row 0 at the
            // start, row 1 at its part's offset.
            EmitNaming(engine, code, KVMOp::AssemblyOffRtti_Init_BPOffDrfObj, x->Rttis[0], {0});
            EmitNaming(engine, code, KVMOp::AssemblyOffRtti_Init_BPOffDrf_OffObj, x->Rttis[1],
                       {0, x->Rttis[1].PartOffsetPlus4 - 4});
            Emit(code, KVMOp::PushInt, {0});  // BP + 4: the answer of the test
            Emit(code, KVMOp::BPOffDrf_Push, {0});
            EmitNaming(engine, code, KVMOp::AssemblyOff_Push, base->Rttis[0]);
            // The answer goes into the slot pushed as 0 below the two operands. These stay on the
            // stack, so the next Remove drops their 8 bytes.
            Emit(code, KVMOp::SLPRef_Is_SLRtti_SLPP);
            Emit(code, KVMOp::Remove, {8});
            Emit(code, KVMOp::BPOff_SetDP, {0});
            const int32_t cast = EmitNaming(engine, code, KVMOp::E_DPDrfObj_Cast, base->Rttis[0], {0});
            Emit(code, KVMOp::PushInt, {0});  // BP + 8: no exception
            const int32_t jump = Emit(code, KVMOp::Jump, {0});
            // Fills in the cast's handler, unknown until now, as a distance from the start of the
            // cast: a cast at 40 and a handler at 72 would give 32.
            WriteI32(code.Block() + cast + 8, int32_t(code.Size()) - cast);
            // Pushes one integer as the path without an exception does, so the stack is 12 bytes
            // deep on both where they meet.
            Emit(code, KVMOp::PushInt, {0});
            EmitNaming(engine, code, KVMOp::Exception_Is, engine.ClassExceptionAmbiguousCast->Rttis[0]);
            Emit(code, KVMOp::Exception_Drop);
            WriteI32(code.Block() + jump + 4, int32_t(code.Size()) - jump);
            if (!askCast) Emit(code, KVMOp::Remove, {4});
            EmitStoreResult(code);
            // The store takes the 4 bytes on top: 12 - 4 = 8 are left after the cast's answer, 8 -
            // 4 = 4 after the test's.
            Emit(code, KVMOp::Remove, {askCast ? 8 : 4});
        };
        EXPECT_EQ(Build(build), u"");
        return RunWrittenImage(output);
    }
};

TEST_F(RttiRowsRun, AClassOnTwoChainsIsFoundAndCastsToItAreAmbiguous) {
    EXPECT_EQ(Run(false), 1) << output;
    FreshDirectory();
    EXPECT_EQ(Run(true), 1) << output;
}

}  // namespace
