// The post-link of the RTTI part on a storage of its own: row links, code links counted from the
// padded RTTI part, class links, and what is never recorded.
#include <gtest/gtest.h>

#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "output/ImageLink.h"
#include "output/RttiPostLink.h"
#include "support/CodegenEngine.h"
#include "vm/ImageFormat.h"
#include "vm/VmMemory.h"

namespace {

class RttiPostLinkTest : public ::testing::Test {
protected:
    RttiPostLinkTest() : target(EmptyLexeme, nullptr, false, false), holder(EmptyLexeme, nullptr, false, false) {
        rtti.Expand(2000);
    }
    int32_t Word(uint32_t at) const { return ReadI32(rtti.Block() + at); }
    // A row link of `row` and a class link written into their slots, as the RTTI writer does.
    void LinkRow(uint32_t slot, const KScriptClass::KRtti &row, KScriptClass *target) {
        WriteI32(rtti.Block() + slot, RttiRowLinkWord(links, slot, row, target));
    }
    void LinkClass(uint32_t slot, KScriptClass *type) {
        WriteI32(rtti.Block() + slot, ClassLinkWord(links, slot, type));
    }

    KMemStorage rtti;
    KRttiPostLink links;
    KScriptClass target, holder;
};

TEST_F(RttiPostLinkTest, RowLinksLeadFromTheHoldingRowToTheTargetsFirstRow) {
    holder.Rttis[0].RttiRowPosition = 1000;
    LinkRow(1000 + 40, holder.Rttis[0], &target);
    LinkRow(1000 + 8, holder.Rttis[0], &holder);
    EXPECT_EQ(Word(1040), 1000);  // the preset
    EXPECT_EQ(links.RttiDeltas.Count(), 1);
    target.Rttis[0].RttiRowPosition = 200;
    ApplyRttiDeltas(links, rtti);
    EXPECT_EQ(Word(1040), -800);
    EXPECT_EQ(Word(1008), 0);  // a row's link to its own class
}

TEST_F(RttiPostLinkTest, CodeLinksCountThePartsBeforeTheCode) {
    KScriptObjRoutineProc routine(EmptyLexeme, nullptr, UString(u"f")), none(EmptyLexeme, nullptr, UString(u"g"));
    routine.CodePosition = 48;
    AddBytecodeDelta(links, rtti, 1064, 1060, &routine);
    AddBytecodeDelta(links, rtti, 1072, 1068, &none);  // never assembled: no code, link 0
    EXPECT_EQ(links.BytecodeDeltas.Count(), 1);
    ApplyBytecodeDeltas(links, rtti, 320);  // the RTTI part of 2000 bytes
    EXPECT_EQ(Word(1064), 2000 + 320 + 48 - 1060);
    EXPECT_EQ(Word(1072), 0);
}

// Code link slots are kept as their distances; every distance a 32-bit slot can have comes back,
// and a slot not beyond the last one is refused.
TEST(BytecodeDeltasTest, SlotsComeBackInOrder) {
    const std::vector<uint32_t> slots = {0,       1,         128,        129,        16511,     16512,
                                         2113664, 270549120, 270549121,  UINT32_MAX - 1, UINT32_MAX};
    KRttiPostLink::KBytecodeDeltas deltas;
    for (int round = 0; round < 2; ++round) {
        for (const uint32_t slot : slots) deltas.Add(slot);
        EXPECT_EQ(deltas.Count(), int(slots.size()));
        std::vector<uint32_t> read;
        deltas.ForEach([&](uint32_t slot) { read.push_back(slot); });
        EXPECT_EQ(read, slots);
        EXPECT_THROW(deltas.Add(UINT32_MAX), EKUnexpectedExecutionPoint);
        deltas.Clear();  // and again from the start
        EXPECT_EQ(deltas.Count(), 0);
    }
    deltas.Add(8);
    EXPECT_THROW(deltas.Add(8), EKUnexpectedExecutionPoint);
}

TEST_F(RttiPostLinkTest, AlignmentPadsTheRttiPartBeforeCodeLinksAreApplied) {
    KEngineWithCodegen engine;
    engine.Codegen->Assembly.Rtti = std::make_unique<KAssembly::KRtti>();
    engine.Codegen->Assembly.Rtti->Expand(4998);
    engine.StaticPoolSize = 6;
    engine.Codegen->Assembly.AssemblyCode.Expand(23);
    KScriptObjRoutineProc routine(EmptyLexeme, nullptr, UString(u"f"));
    routine.CodePosition = 48;
    AddBytecodeDelta(links, *engine.Codegen->Assembly.Rtti, 1064, 1060, &routine);
    AlignAssemblyParts(&engine, engine.Codegen->Assembly);
    EXPECT_EQ(engine.StaticPoolSize, 8);
    EXPECT_EQ(engine.Codegen->Assembly.Rtti->Size(), 5000u);
    EXPECT_EQ(engine.Codegen->Assembly.AssemblyCode.Size(), 24u);
    EXPECT_EQ(engine.Codegen->Assembly.AssemblyCode.TailPadding, 1);
    ApplyBytecodeDeltas(links, *engine.Codegen->Assembly.Rtti, 320);
    EXPECT_EQ(ReadI32(engine.Codegen->Assembly.Rtti->Block() + 1064), 4308);
}

TEST_F(RttiPostLinkTest, ClassLinksLeadFromTheSlotToTheClassPointer) {
    LinkClass(1500, &target);
    LinkClass(1504, nullptr);
    EXPECT_EQ(links.ClassDeltas.Count(), 1);
    target.Rttis[0].RttiRowPosition = 200;
    ApplyClassDeltas(links, rtti);
    EXPECT_EQ(Word(1500), 204 - 1500);
    EXPECT_EQ(Word(1504), 0);
}

// A link to a class whose first row is already written gets its final value at once and is not
// recorded; a link to a class not yet written is recorded as before and ends with the same value.
TEST_F(RttiPostLinkTest, LinksToRowsAlreadyWrittenAreFinalAtOnce) {
    holder.Rttis[0].RttiRowPosition = 1000;
    target.Rttis[0].RttiRowPosition = 200;
    LinkRow(1000 + 40, holder.Rttis[0], &target);
    LinkClass(1500, &target);
    EXPECT_EQ(links.RttiDeltas.Count(), 0);
    EXPECT_EQ(links.ClassDeltas.Count(), 0);
    EXPECT_EQ(Word(1040), -800);
    EXPECT_EQ(Word(1500), 204 - 1500);

    KScriptClass later(EmptyLexeme, nullptr, false, false);
    LinkRow(1000 + 44, holder.Rttis[0], &later);
    LinkClass(1504, &later);
    LinkClass(1508, nullptr);
    EXPECT_EQ(links.RttiDeltas.Count(), 1);
    EXPECT_EQ(links.ClassDeltas.Count(), 1);
    EXPECT_EQ(Word(1044), 1000);  // the preset
    later.Rttis[0].RttiRowPosition = 1800;
    ApplyRttiDeltas(links, rtti);
    ApplyClassDeltas(links, rtti);
    EXPECT_EQ(Word(1044), 800);
    EXPECT_EQ(Word(1504), 1804 - 1504);
    EXPECT_EQ(Word(1508), 0);
    EXPECT_EQ(Word(1040), -800);  // untouched by the post-link
    EXPECT_THROW(LinkRow(40, target.Rttis[0], nullptr), EKUnexpectedExecutionPoint);
}

TEST_F(RttiPostLinkTest, ARowNeverWrittenIsAnInternalError) {
    EXPECT_EQ(target.Rttis[0].RttiRowPosition, -1);
    EXPECT_THROW(LinkRow(40, target.Rttis[0], &holder), EKInternalError);
    holder.Rttis[0].RttiRowPosition = 0;
    LinkRow(40, holder.Rttis[0], &target);
    EXPECT_THROW(ApplyRttiDeltas(links, rtti), EKInternalError);
    EXPECT_THROW(LinkRow(40, target.Rttis[0], &holder), EKInternalError);
    LinkClass(44, &target);
    EXPECT_THROW(ApplyClassDeltas(links, rtti), EKInternalError);
}

TEST_F(RttiPostLinkTest, ClearingKeepsTheCapacity) {
    holder.Rttis[0].RttiRowPosition = 0;
    LinkRow(40, holder.Rttis[0], &target);
    LinkClass(44, &target);
    links.Clear();
    EXPECT_EQ(links.RttiDeltas.Count(), 0);
    EXPECT_EQ(links.ClassDeltas.Count(), 0);
    EXPECT_GT(links.RttiDeltas.Capacity(), 0);
}

}  // namespace
