/*
 * Follows pending announcements into the debug points and text records they become when code is
 * appended, inserted or spliced. An announcement sets Pending on a buffer's points, and the next
 * instruction written there turns the shared deferred record into a point. Step text goes to a
 * blob in the shared state. A point with text has Source -1 and keeps its record's blob offset
 * where a plain point keeps the beginning character offset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "parser/Sources.h"
#include "support/CodegenEngine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An engine writing debug information over one source "x\n  yz".
struct DebugPoints : ::testing::Test {
    KEngineWithCodegen engine;
    KSources sources;
    const char16_t *text = nullptr;
    KBytecode code;

    void SetUp() override {
        static const char16_t source[] = u"x\n  yz";
        // Six characters and the terminator make 7 units, or 14 bytes, which is what sizeof source
        // copies. The length given to the source item is 6, without the terminator.
        auto units = std::make_unique<char16_t[]>(7);
        std::memcpy(units.get(), source, sizeof source);
        sources.Add(KSourceItem(UString(u""), UString(u"a.tovic"), std::move(units), 6));
        // The pointer is read back from the stored source because the ranges must point into the
        // registered text: offsets 4 and 6 are distances from its start.
        text = sources[0].Text();
        engine.Codegen->DebugShared.Sources = &sources;
        engine.Codegen->InstallDebugHooks(true);
    }

    // The range of "yz": line 2, columns 3 to 5.
    KScriptLexeme RangeOfYz() const { return {{text + 4, 0, 2, 3}, {text + 6, 0, 2, 5}}; }
    const KMemStorage &Blob() const { return engine.Codegen->DebugShared.Blob; }
    // Returns a copy, so a snapshot taken before an operation can be compared with the blob after
    // it.
    Bytes BlobBytes() const { return Bytes(Blob().Block(), Blob().Block() + Blob().Size()); }

    // A PushInt takes 8 bytes, so the n-th append (from 0) lands at 8n. Appending is also what
    // consumes a pending record.
    void Append(KBytecode &buffer) { AppendInstruction(buffer, nullptr, KInstruction(KVMOp::PushInt)); }
};

TEST_F(DebugPoints, DeferredLinesBecomeATextRecordAndAPointWithText) {
    // Written before any announcement, this instruction gets no point and puts the next one at
    // position 8.
    Append(code);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"a"), true);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"b"), false);
    Append(code);
    ASSERT_EQ(code.DebugPoints.Count(), 1);
    const KDebugInfo::KBytecodePoint &point = code.DebugPoints[0];
    EXPECT_EQ(point.Position, 8);
    EXPECT_EQ(point.Source, -1);
    EXPECT_EQ(point.TextRecord(), 0);
    EXPECT_EQ(point.Range.EndOffset, 0);
    EXPECT_EQ(point.Range.BeginLine, 0);
    // The record starts with a 28-byte source part: a 16-bit source, two zero bytes and six 32-bit
    // range values. The character count follows at 28 and the text at 32.
    Bytes record(32, 0);
    record[0] = record[1] = 0xFF;  // no source range was pending
    record[28] = 4;
    // "a", CR, LF and "b" are the 4 counted characters. The terminator is stored but not counted,
    // so the text takes 10 bytes and the record 32 + 10 = 42.
    const Bytes text = {0x61, 0, 0x0D, 0, 0x0A, 0, 0x62, 0, 0, 0};
    record.insert(record.end(), text.begin(), text.end());
    EXPECT_EQ(BlobBytes(), record);  // 42 bytes
    // The record was taken: nothing pending, no lines left, the pin flag kept.
    EXPECT_EQ(code.DebugPoints.Pending, nullptr);
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.Lines.Count(), 0);
    // The flag belongs to the last name announced, and "b" was unpinned.
    EXPECT_FALSE(engine.Codegen->DebugShared.Deferred.Pinned);

    // The point's 32 bytes as the debug file holds them.
    uint8_t stored[KDebugInfo::KBytecodePoint::Size];
    // The fill makes a byte that Store leaves unwritten show up, such as the two after the 16-bit
    // source, which must be zero.
    std::memset(stored, 0x55, sizeof stored);
    point.Store(stored);
    Bytes expected(32, 0);
    expected[0] = 8;
    expected[4] = expected[5] = 0xFF;
    EXPECT_EQ(Bytes(stored, stored + 32), expected);
}

TEST_F(DebugPoints, ASourceRangeBecomesAPlainPointWithCharacterOffsets) {
    engine.Codegen->AnnounceDebugPosition(code.DebugPoints, RangeOfYz());
    Append(code);
    ASSERT_EQ(code.DebugPoints.Count(), 1);
    const KDebugInfo::KBytecodePoint &point = code.DebugPoints[0];
    EXPECT_EQ(point.Source, 0);
    const KDebugInfo::KRange &range = point.Range;
    // "x", the line break and two spaces precede "yz", so it begins at offset 4 and ends at 6.
    EXPECT_EQ((std::vector<int32_t>{range.BeginOffset, range.EndOffset, range.BeginLine, range.EndLine,
                                    range.BeginColumn, range.EndColumn}),
              (std::vector<int32_t>{4, 6, 2, 2, 3, 5}));
    EXPECT_EQ(Blob().Size(), 0u);
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.Begin.Source, -1);  // reset to the no-position range
}

TEST_F(DebugPoints, ARangeWithoutSourceTextMakesNoPoint) {
    for (const KScriptLexeme &range : {EmptyLexeme, ResultLexeme}) {
        engine.Codegen->AnnounceDebugPosition(code.DebugPoints, range);
        Append(code);
        EXPECT_EQ(code.DebugPoints.Count(), 0);
        // The append leaves nothing pending even when no point results, so the second range starts
        // from the same state.
        EXPECT_EQ(code.DebugPoints.Pending, nullptr);
    }
}

TEST_F(DebugPoints, PointsMoveWithInsertionsAfterThem) {
    // {0, 20}, 8 bytes inserted at 10 with nothing pending: the later point moves, a point at the
    // insertion position stays in front of the new instruction.
    for (int k = 0; k < 3; ++k) Append(code);
    code.DebugPoints.Add({0, 0, 0, {}});
    code.DebugPoints.Add({20, 0, 0, {}});
    // The code is 24 bytes long. Position 10 lies between the points, so only the one at 20 moves,
    // to 20 + 8 = 28.
    int32_t cursor = 10;
    InsertInstruction(code, nullptr, cursor, KInstruction(KVMOp::PushInt));
    EXPECT_EQ(code.DebugPoints[0].Position, 0);
    EXPECT_EQ(code.DebugPoints[1].Position, 28);
    cursor = 28;
    InsertInstruction(code, nullptr, cursor, KInstruction(KVMOp::PushInt));
    EXPECT_EQ(code.DebugPoints[1].Position, 28);
}

TEST_F(DebugPoints, ASplicedPointWithTextTakesThePendingRange) {
    // A step text without a source position, later spliced where a position is pending: the range
    // is written into its record and stays pending.
    KBytecode work;
    engine.Codegen->AnnounceDebugStepName(work.DebugPoints, UString(u"step"), false);
    Append(work);
    // Taken before the splice, to show below that the length and the text from byte 28 on are left
    // alone.
    const Bytes before = BlobBytes();
    engine.Codegen->AnnounceDebugPosition(code.DebugPoints, RangeOfYz());
    code.InsertCode(0, work);
    EXPECT_EQ(code.DebugPoints.Pending, &engine.Codegen->DebugShared);
    const uint8_t *record = Blob().Block();
    EXPECT_EQ(record[0], 0);  // source 0
    int32_t range[6];
    // The six range values begin at byte 4, behind the 16-bit source and its two bytes of padding.
    std::memcpy(range, record + 4, sizeof range);
    EXPECT_EQ(std::vector<int32_t>(range, range + 6), (std::vector<int32_t>{4, 6, 2, 2, 3, 5}));
    EXPECT_EQ(Bytes(Blob().Block() + 28, Blob().Block() + Blob().Size()), Bytes(before.begin() + 28, before.end()));
}

TEST_F(DebugPoints, WriteDebugPointRangeWritesOnlyThroughARecordInsideTheBlob) {
    KBytecode plain;
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"step"), false);
    Append(code);  // a record at blob offset 0
    engine.Codegen->AnnounceDebugPosition(plain.DebugPoints, RangeOfYz());
    Append(plain);  // a plain point whose word at 8 is the character offset 4
    engine.Codegen->AnnounceDebugPosition(code.DebugPoints, RangeOfYz());
    KBytecode::KDebugPoints::KShared &shared = *code.DebugPoints.Pending;
    const Bytes before = BlobBytes();

    // This point's Source is 0, so its 4 is a character offset. Taken for a blob offset, it would
    // overwrite bytes inside the "step" record.
    plain.DebugPoints.WriteDebugPointRange(shared);
    EXPECT_EQ(BlobBytes(), before);
    KBytecode wild;
    Append(wild);
    // The offset itself lies inside the blob, but only 8 bytes remain there, too few for the
    // 28-byte source part. Nothing may be written.
    wild.DebugPoints.Add({0, -1, 0, {int32_t(Blob().Size()) - 8, 0, 0, 0, 0, 0}});
    wild.DebugPoints.WriteDebugPointRange(shared);
    EXPECT_EQ(BlobBytes(), before);
    KBytecode empty;
    // The range goes through the first point, so a buffer without points fails with a list error.
    EXPECT_THROW(empty.DebugPoints.WriteDebugPointRange(shared), EKListError);
}

}  // namespace
