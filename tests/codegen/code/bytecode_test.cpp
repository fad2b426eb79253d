/*
 * Checks that a KBytecode buffer stays consistent while code is inserted, appended and spliced.
 * Every change of the bytes has to carry along the positions that refer to them: post-link
 * entries, debug points and, where a KRtStackWind is passed, its route records. The helpers fill a
 * buffer with neutral bytes, enter positions and leave a step text pending; the tests then make a
 * change and compare the bytes and the positions. The last test follows link table indexes through
 * splices back to their targets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codegen/code/Bytecode.h"
#include "codegen/code/LinkTargets.h"
#include "codegen/code/RtStackWind.h"
#include "core/Kexceptions.h"
#include "vm/VmMemory.h"

namespace {

using Positions = std::vector<int32_t>;

Positions Read(const KList<int32_t, int> &list) { return {list.begin(), list.end()}; }
// Positions are added as given, so the tables list them in ascending order.
void Fill(KList<int32_t, int> &list, const Positions &positions) {
    for (int32_t position : positions) list.Add(position);
}
// Leaves out the texts of the points; these tests check only where a point lands.
Positions PointPositions(const KBytecode &code) {
    Positions positions;
    for (const auto &point : code.DebugPoints) positions.push_back(point.Position);
    return positions;
}

// Appends n bytes of filler code (one raw record of that length).
void Pad(KBytecode &code, uint32_t n) {
    // A size of 0 has to leave the buffer untouched, which the empty splice below relies on.
    if (n == 0) return;
    const std::vector<uint8_t> filler(n, 0xAA);
    AppendInstruction(code, nullptr, filler.data(), n);
}

// A buffer of `size` bytes whose post-link list 0 holds `entries`.
void Prepare(KBytecode &code, uint32_t size, const Positions &entries) {
    Pad(code, size);
    // Entered after the filler, so the entries have exactly the values in the table when the
    // tested change begins.
    Fill(code.PostLinks[KBytecode::PostLinkData], entries);
}

// Has to outlive the buffers, because Announce stores its address in DebugPoints.Pending.
KBytecode::KDebugPoints::KShared shared;

// Leaves a step text pending for the buffer.
void Announce(KBytecode &code) {
    // Called after the filler is in place, so that the tested insertion or splice is what turns
    // the pending text into a point.
    shared.Deferred.Lines.Add(UString(u"step"));
    code.DebugPoints.Pending = &shared;
}

TEST(BytecodeTest, InsertionMovesTheEntriesAtOrAfterItsPosition) {
    // PushInt takes 8 bytes and DP_Push 1. In the last case the insertion at 8 leaves the entry 0,
    // moves 8 to 16 and 16 to 24, and puts the point at 8, in front of the new instruction.
    const struct {
        const char *name;
        Positions entries;
        int32_t at;
        KInstruction instruction;
        bool pending;
        Positions after;
        Positions points;
    } cases[] = {
        {"at the end: nothing moves, the pending position becomes a point at the old end",
         {4, 12},
         20,
         KInstruction(KVMOp::PushInt),
         true,
         {4, 12},
         {20}},
        {"1 byte at p: an entry at p moves behind it, one at p - 1 stays",
         {9, 10},
         10,
         KInstruction(KVMOp::DP_Push),
         false,
         {9, 11},
         {}},
        {"in the middle with a pending position", {0, 8, 16}, 8, KInstruction(KVMOp::PushInt), true, {0, 16, 24}, {8}},
    };
    for (const auto &c : cases) {
        KBytecode code;
        Prepare(code, 20, c.entries);
        if (c.pending) Announce(code);
        int32_t cursor = c.at;
        // The call returns where the instruction starts and moves the cursor behind it, so a
        // following insertion with the same cursor continues the sequence.
        EXPECT_EQ(InsertInstruction(code, nullptr, cursor, c.instruction), c.at) << c.name;
        EXPECT_EQ(cursor, c.at + int32_t(c.instruction.Length())) << c.name;
        EXPECT_EQ(code.End(), 20 + int32_t(c.instruction.Length())) << c.name;
        EXPECT_EQ(Read(code.PostLinks[KBytecode::PostLinkData]), c.after) << c.name;
        EXPECT_EQ(PointPositions(code), c.points) << c.name;
        EXPECT_EQ(code.DebugPoints.Pending, nullptr) << c.name;
    }
}

TEST(BytecodeTest, ACursorLaysInstructionsDownInOrderAndTheTailMoves) {
    KBytecode code;
    AppendInstruction(code, nullptr, KInstruction(KVMOp::Return));
    int32_t cursor = 0;
    InsertInstruction(code, nullptr, cursor, KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, 5));
    InsertInstruction(code, nullptr, cursor, KInstruction(KVMOp::DP_Push));
    // PushInt is an opcode with three zero bytes and then the value 5; DP_Push (27) follows at
    // position 8, and Return (98), first at 0, ends up at 9.
    const std::vector<uint8_t> expected = {0x3D, 0, 0, 0, 5, 0, 0, 0, 27, 98};
    EXPECT_EQ(std::vector<uint8_t>(code.Block(), code.Block() + code.End()), expected);
    EXPECT_EQ(cursor, 9);
}

TEST(BytecodeTest, RouteRecordsComeWithTheInstruction) {
    KBytecode code;
    KRtStackWind routes;
    Pad(code, 16);
    routes.Append(8, 4);
    routes.InsertMark(16);
    int32_t cursor = 8;
    InsertInstruction(code, &routes, cursor, KInstruction(KVMOp::E_Throw), KWindRecord::Routed(-4));
    InsertInstruction(code, &routes, cursor, KInstruction(KVMOp::PushInt), KWindRecord::StackChange(4));
    InsertInstruction(code, &routes, cursor, KInstruction(KVMOp::DP_Push));
    AppendInstruction(code, &routes, KInstruction(KVMOp::E_DPDrfObj_Cast), KWindRecord::Routed());
    // The three insertions take 8, 8 and 1 bytes from position 8, so the old record there moves by
    // 17 to 25 and the mark from 16 to 33. The throw and the push get their own records at 8 and
    // 16, and DP_Push gets none. The appended cast starts at the end, also 33; its record goes
    // behind the mark, which does not move.
    const std::vector<std::vector<int32_t>> expected = {{8, -4, 1},
                                                        {16, 4, KRtStackWindItem::NoRoute},
                                                        {25, 4, KRtStackWindItem::NoRoute},
                                                        {33, 0, KRtStackWindItem::NoRoute},
                                                        {33, 0, 8}};
    std::vector<std::vector<int32_t>> records;
    for (const KRtStackWindItem &item : routes) records.push_back({item.Position, item.StackDelta, item.RouteOffset});
    EXPECT_EQ(records, expected);

    // An instruction without a route operand cannot take a route record; nothing changes.
    cursor = 0;
    EXPECT_THROW(InsertInstruction(code, &routes, cursor, KInstruction(KVMOp::PushInt), KWindRecord::Routed()),
                 EKUnexpectedExecutionPoint);
    // The refusal comes before any change: code, records and cursor are as they were. 45 is the 33
    // bytes so far plus the 12 of the cast.
    EXPECT_EQ(code.End(), 45);
    EXPECT_EQ(routes.Count(), 5);
    EXPECT_EQ(cursor, 0);
    // One past the end. Position 45 itself would still be valid, as insertion at the end is
    // allowed.
    cursor = 46;
    EXPECT_THROW(InsertInstruction(code, nullptr, cursor, KInstruction(KVMOp::DP_Push)), EKListError);

    // A zero delta records nothing: the instruction moves what is at its position like a plain one.
    KBytecode empty;
    KRtStackWind mark;
    mark.InsertMark(0);
    cursor = 0;
    InsertInstruction(empty, &mark, cursor, KInstruction(KVMOp::PushNulls), KWindRecord::StackChange(0));
    // The mark moves from 0 to 8 with the 8 bytes of PushNulls, and the count shows that no second
    // record was made.
    ASSERT_EQ(mark.Count(), 1);
    EXPECT_EQ(mark[0].Position, 8);
}

TEST(BytecodeTest, SpliceMergesPostLinksAndPoints) {
    // In the first case the source's entries 0 and 5 become 100 and 105, while the target's own
    // 100 and 120 move by 10 to 110 and 130. The merged list stays in ascending order.
    const struct {
        const char *name;
        uint32_t sourceSize;
        Positions sourceEntries;
        bool pending;
        Positions after;
        Positions points;
    } cases[] = {
        {"source entries go in front of the moved entries", 10, {0, 5}, false, {40, 100, 105, 110, 130}, {}},
        {"an empty splice moves nothing; the pending position becomes a point there",
         0,
         {},
         true,
         {40, 100, 120},
         {100}},
    };
    for (const auto &c : cases) {
        KBytecode code, source;
        Prepare(code, 140, {40, 100, 120});
        Prepare(source, c.sourceSize, c.sourceEntries);
        if (c.pending) Announce(code);
        code.InsertCode(100, source);
        EXPECT_EQ(code.End(), int32_t(140 + c.sourceSize)) << c.name;
        EXPECT_EQ(Read(code.PostLinks[KBytecode::PostLinkData]), c.after) << c.name;
        // A splice only reads its source, so the same buffer can be spliced again.
        EXPECT_EQ(Read(source.PostLinks[KBytecode::PostLinkData]), c.sourceEntries) << c.name;
        EXPECT_EQ(PointPositions(code), c.points) << c.name;
        EXPECT_EQ(code.DebugPoints.Pending, nullptr) << c.name;
    }
}

// Many insertions keep every instruction; the block grows geometrically, so it is reallocated only a
// few times.
TEST(BytecodeTest, ManyInsertionsReallocateTheBufferAFewTimes) {
    KBytecode code;
    int growths = 0;
    for (int k = 0; k < 5000; ++k) {
        // A changed capacity is counted as a reallocation. The 5000 instructions take 40000 bytes;
        // doubling from 16 bytes, for scale, would pass that in 12 steps.
        const uint32_t capacity = code.Capacity();
        int32_t cursor = 0;
        InsertInstruction(code, nullptr, cursor, KInstruction(KVMOp::PushInt));
        growths += code.Capacity() != capacity;
    }
    EXPECT_EQ(code.End(), 5000 * 8);
    EXPECT_LE(growths, 12);
    // Every instruction is 8 bytes long, so each eighth byte has to be the opcode, even after the
    // thousands of moves caused by insertion at the front.
    for (int32_t p = 0; p < code.End(); p += 8) ASSERT_EQ(code.Block()[p], uint8_t(KVMOp::PushInt)) << p;
}

// Insertions at the front, in the middle and at the end, splices and appends give the bytes and
// post-link positions that plain insertion into an array gives, whichever side of the code moves.
TEST(BytecodeTest, InsertionsOnEitherSideKeepTheBytesAndPositionsOfAPlainArray) {
    enum Where { Front, Middle, End, Near };  // Near: a quarter of the way in
    const struct {
        const char *name;
        std::vector<Where> steps;
        int rounds;
    } cases[] = {
        {"always at the front", {Front}, 300},
        {"always in the middle", {Middle}, 300},
        {"always at the end", {End}, 300},
        {"front, end and a quarter in, by turns", {Front, End, Near, Middle}, 200},
        {"near the front, then the end", {Near, Near, End}, 200},
    };
    for (const auto &c : cases) {
        KBytecode code;
        std::vector<uint8_t> model;
        Positions links;  // the model's post-link list 0
        // Wraps around at 256 on purpose: it supplies the byte values and, through its remainders,
        // the lengths and the choice between insertion and splice. The first step has length 2 and
        // leaves it at 3, the second has length 4 and leaves it at 7, the third has length 8 and
        // leaves it at 15, which makes that step a splice.
        uint8_t next = 1;
        for (int round = 0; round < c.rounds; ++round) {
            for (Where where : c.steps) {
                const int32_t size = int32_t(model.size());
                int32_t at = where == Front ? 0 : where == End ? size : where == Middle ? size / 2 : size / 4;
                // An instruction record of a length that varies with the step: 1 to 13 bytes.
                const uint32_t length = 1 + next % 13;
                std::vector<uint8_t> bytes(length);
                for (uint8_t &b : bytes) b = next++;
                // The model follows the same rule as the buffer: an entry exactly at the insertion
                // point moves too.
                for (int32_t &link : links)
                    if (uint32_t(link) >= uint32_t(at)) link += int32_t(length);
                model.insert(model.begin() + at, bytes.begin(), bytes.end());
                // InsertInstruction advances at, so the start is kept for the comparison and for
                // the new link.
                const int32_t position = at;
                if (next % 5 == 0) {
                    // A spliced buffer carrying one post-link entry at its start.
                    KBytecode source;
                    AppendInstruction(source, nullptr, bytes.data(), length);
                    source.AddPostLink(KBytecode::PostLinkData, 0);
                    code.InsertCode(at, source);
                    // The older links at or behind this position have already been moved, so the
                    // new one goes in front of them and the list stays sorted.
                    links.insert(std::lower_bound(links.begin(), links.end(), position), position);
                } else {
                    EXPECT_EQ(InsertInstruction(code, nullptr, at, bytes.data(), length), position) << c.name;
                    EXPECT_EQ(at, position + int32_t(length)) << c.name;
                }
            }
            ASSERT_EQ(std::vector<uint8_t>(code.Block(), code.Block() + code.End()), model) << c.name << " " << round;
            ASSERT_EQ(Read(code.PostLinks[KBytecode::PostLinkData]), links) << c.name << " " << round;
            ASSERT_GE(code.Capacity(), uint32_t(code.End())) << c.name;
        }
        // The storage's own growth at the end keeps the code and zeroes what it adds.
        uint8_t *added = code.Expand(3);
        std::fill(added, added + 3, uint8_t(0xEE));
        model.insert(model.end(), 3, uint8_t(0xEE));
        code.Expand(2);
        model.insert(model.end(), 2, uint8_t(0));
        EXPECT_EQ(std::vector<uint8_t>(code.Block(), code.Block() + code.End()), model) << c.name;
    }
}

TEST(BytecodeTest, ResetEmptiesTheBufferAndKeepsItsBlock) {
    KBytecode code;
    Prepare(code, 30, {1, 2});
    // A second list is filled as well, so that the reset is seen to empty more than list 0.
    code.AddPostLink(KBytecode::PostLinkRoutine, 8);
    Announce(code);
    const uint8_t *block = code.Block();
    const uint32_t capacity = code.Capacity();
    code.Reset();
    EXPECT_EQ(code.End(), 0);
    EXPECT_EQ(code.Block(), block);
    EXPECT_EQ(code.Capacity(), capacity);
    for (int list = 0; list < KBytecode::PostLinkListCount; ++list) EXPECT_EQ(code.PostLinks[list].Count(), 0);
    EXPECT_EQ(code.DebugPoints.Pending, nullptr);
    // The list count is the first invalid index, and the access has to throw rather than read past
    // the lists.
    EXPECT_THROW(code.PostLinks[KBytecode::PostLinkListCount], EKUnexpectedExecutionPoint);
}

TEST(BytecodeTest, ARoutineIndexSurvivesSplicesAndAppends) {
    KLinkTargets targets;
    // Only the two distinct addresses matter; the test uses them as keys and never reads a routine
    // through them.
    char routines[2];
    auto *other = reinterpret_cast<KScriptObjRoutine *>(&routines[0]);
    auto *called = reinterpret_cast<KScriptObjRoutine *>(&routines[1]);
    // Takes index 0, so that the called routine gets 1 and its operand cannot be confused with one
    // left at zero.
    EXPECT_EQ(targets.Routines.IndexOf(other), 0);

    KBytecode work, routineCode;
    AppendInstruction(work, nullptr, KInstruction(KVMOp::PushInt));
    const int32_t index = targets.Routines.IndexOf(called);
    const int32_t at =
        AppendInstruction(work, nullptr, KInstruction(KVMOp::Call).Set(KVMOp_Call::AssemblyDelta, index));
    work.AddPostLink(KBytecode::PostLinkRoutine, at);

    Pad(routineCode, 12);
    routineCode.InsertCode(routineCode.End(), work);
    routineCode.InsertCode(routineCode.End(), work);
    // The work is 16 bytes long with the call at 8. Spliced in at 12 and then at 28, it puts the
    // calls at 20 and 36.
    EXPECT_EQ(Read(routineCode.PostLinks[KBytecode::PostLinkRoutine]), (Positions{20, 36}));
    for (int32_t call : Read(routineCode.PostLinks[KBytecode::PostLinkRoutine])) {
        EXPECT_EQ(routineCode.Block()[call], VMOpByte(KVMOp::Call));
        // The operand holds an index into the table, not a distance, so the splices move the call
        // without having to change it.
        EXPECT_EQ(targets.Routines.At(ReadI32(routineCode.Block() + call + KVMOp_Call::AssemblyDelta)), called);
    }
    // Asking again returns the same index and adds no row, so 2 is already out of range.
    EXPECT_EQ(targets.Routines.IndexOf(called), 1);
    EXPECT_THROW(targets.Routines.At(2), EKListError);

    KScriptClass::KRtti row;
    // The table of Rttis has its own numbering, which starts at 0 although two routines are
    // already registered.
    EXPECT_EQ(targets.Rttis.IndexOf(&row), 0);
    EXPECT_EQ(targets.Rttis.At(0), &row);
}

}  // namespace
