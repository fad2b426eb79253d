// Applying the intrinsic emitters to expression code: the instruction goes in whole at the cursor,
// and every recorded position behind it moves with the code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codegen/code/Bytecode.h"
#include "codegen/code/IntrinsicEmission.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/code/WorksPool.h"
#include "core/Kexceptions.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Positions = std::vector<int32_t>;

// Stands in a record's RouteOffset when its position has no route operand, as with a plain push or
// a mark.
constexpr int32_t NoRoute = KRtStackWindItem::NoRoute;

// A comparable copy of one route list item, so that a whole list can be checked in a single
// expectation.
struct Record {
    int32_t Position, StackDelta, RouteOffset;
    uint8_t Flag;
    bool operator==(const Record &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Record &r) {
    // The flag is cast because a uint8_t would be printed as a character.
    return out << '{' << r.Position << ", " << r.StackDelta << ", " << r.RouteOffset << ", " << int(r.Flag) << '}';
}

// The work of one expression under construction, with its code buffer and route list.
struct Expression {
    // Pool comes first because members are initialized in declaration order and the references
    // below are bound to the work taken from it. Routes refers to the object held by Work.Routes
    // and must not be used once that pointer is reset.
    KBuildingWorksPool Pool;
    KBuildParsingWork &Work = *Pool.TakeWork();
    KBytecode &Code = *Work.Code;
    KRtStackWind &Routes = *Work.Routes;

    // The position is both input and output: it names the insertion point and is then moved behind
    // the new instruction. The returned pointer goes into the code block, so a later insertion
    // that moves the block makes it stale.
    uint8_t *Emit(const KIntrinsicEmitter &emitter, int32_t &position) {
        return EmitIntrinsic(emitter, Work, position);
    }
    // Appends raw bytes as code already written.
    void Write(const Bytes &bytes) { AppendInstruction(Code, nullptr, bytes.data(), uint32_t(bytes.size())); }
    Bytes Read() const { return {Code.Block(), Code.Block() + Code.Size()}; }
    std::vector<Record> Records() const {
        std::vector<Record> records;
        for (const KRtStackWindItem &r : Routes) records.push_back({r.Position, r.StackDelta, r.RouteOffset, r.Flag});
        return records;
    }
    Positions PostLinks(int list) const { return {Code.PostLinks[list].begin(), Code.PostLinks[list].end()}; }
    Positions Points() const {
        Positions positions;
        for (const auto &point : Code.DebugPoints) positions.push_back(point.Position);
        return positions;
    }
};


// An 8-byte instruction with a nonzero operand, so that code which is shifted wrongly or
// overwritten is noticed.
const Bytes kPushInt5 = {0x3D, 0, 0, 0, 0x05, 0, 0, 0};

TEST(IntrinsicEmission, EveryEmitterAppendsItsWholeInstruction) {
    for (IntrinsicEmitter emitter : kIntrinsicEmitters) {
        const int opcode = VMOpByte(emitter->Opcode);
        SCOPED_TRACE(opcode);
        Expression e;
        int32_t position = 0;
        const uint8_t *written = e.Emit(*emitter, position);
        const size_t length = kVMOpSize[opcode];
        // Operands start as zeros, so the opcode is the only nonzero byte expected.
        Bytes expected(length, 0);
        expected[0] = uint8_t(opcode);
        EXPECT_EQ(e.Read(), expected);
        EXPECT_EQ(position, int32_t(length));
        EXPECT_EQ(written, e.Code.Block());
        // An instruction whose row has an exception route enters it into the route list.
        const KVMOperandInfo *route = FindOperand(emitter->Opcode, "ExceptionJump");
        // The route record carries the instruction's position 0, no stack change and the offset of
        // the route operand within the instruction.
        const std::vector<Record> routed = {{0, 0, route != nullptr ? int32_t(route->Offset) : 0, 0}};
        EXPECT_EQ(e.Records(), route != nullptr ? routed : std::vector<Record>{});
    }
    const struct {
        const KIntrinsicEmitter &emitter;
        Bytes bytes;
    } examples[] = {
        {EmitOp_SLPInt_Add_SLInt_SLPP, {0x7F}}, {EmitOp_SLPChar_CompareE_SLChar_SLPP, {0x91}},
        {EmitOp_SL_CompareENull_SLP, {0x97}},   {EmitOp_ReallocateMem_SLPP, {0x02}},
        {EmitOp_DPDrf_IntInc, {0x79}},          {EmitOp_E_SLPInt_Divide_SLInt_SLPP, {0x8D, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &example : examples) {
        Expression e;
        int32_t position = 0;
        e.Emit(example.emitter, position);
        EXPECT_EQ(e.Read(), example.bytes) << int(VMOpByte(example.emitter.Opcode));
    }
}

TEST(IntrinsicEmission, InsertionInFrontOfCodeMovesThePostLinks) {
    Expression e;
    e.Write(kPushInt5);
    e.Code.PostLinks[0].Add(0);
    // Only lists 0 and 4 get an entry. The loop below also proves that the other lists stay empty.
    e.Code.PostLinks[4].Add(0);
    int32_t position = 0;
    const uint8_t *placed = e.Emit(EmitOp_SLInt_Negative_SLP, position);  // the code may move: read it after
    EXPECT_EQ(placed, e.Code.Block());
    EXPECT_EQ(e.Read(), (Bytes{0x77, 0x3D, 0, 0, 0, 0x05, 0, 0, 0}));
    EXPECT_EQ(position, 1);
    for (int list = 0; list < KBytecode::PostLinkListCount; ++list) {
        EXPECT_EQ(e.PostLinks(list), list == 0 || list == 4 ? Positions{1} : Positions{}) << list;
    }

    // Entries at p - 1 and p: only the one at p moves, by the instruction's length, in every list.
    for (const KIntrinsicEmitter *emitter : {&EmitOp_SLBool_Not_SLP, &EmitOp_E_SLPDouble_Divide_SLInt_SLPP}) {
        Expression f;
        f.Write(kPushInt5);
        f.Write(kPushInt5);
        for (int list = 0; list < KBytecode::PostLinkListCount; ++list) {
            // Position 7 is the last byte of the first push and 8 the start of the second, where
            // the insertion goes.
            f.Code.PostLinks[list].Add(7);
            f.Code.PostLinks[list].Add(8);
        }
        int32_t at = 8;
        EXPECT_EQ(f.Emit(*emitter, at), f.Code.Block() + 8);
        // The length is 1 for the negation and 8 for the division, so the entry at 8 ends at 9 or
        // 16.
        const int32_t n = int32_t(emitter->Length);
        for (int list = 0; list < KBytecode::PostLinkListCount; ++list)
            EXPECT_EQ(f.PostLinks(list), (Positions{7, 8 + n}));
    }
}

TEST(IntrinsicEmission, RouteMarksStayInFrontOfADivisionOnly) {
    // A push at 2, a mark and a routed release at 5, a routed instruction at 9.
    const std::vector<Record> before = {{2, 4, NoRoute, 0}, {5, 0, NoRoute, 0}, {5, -4, 1, 0}, {9, 0, 1, 0}};
    const struct {
        const char *name;
        const KIntrinsicEmitter &emitter;
        std::vector<Record> after;
    } cases[] = {
        {"1 byte: the mark moves with the code behind it",
         EmitOp_SLBool_Not_SLP,
         {{2, 4, NoRoute, 0}, {6, 0, NoRoute, 0}, {6, -4, 1, 0}, {10, 0, 1, 0}}},
        {"division: the mark stays, the new record follows it, the rest move by 8",
         EmitOp_E_SLPInt_Divide_SLDouble_SLPP,
         {{2, 4, NoRoute, 0}, {5, 0, NoRoute, 0}, {5, 0, 1, 0}, {13, -4, 1, 0}, {17, 0, 1, 0}}},
    };
    for (const auto &c : cases) {
        Expression e;
        // The bytes need not form valid instructions, since the emitter works from positions
        // alone.
        e.Write(Bytes(12, 0xAA));
        for (const Record &r : before) e.Routes.Append(r.Position, r.StackDelta, r.RouteOffset);
        // The record at 2 lies before the insertion and keeps its place, while the one at 9 moves
        // to 10 or 17. The division's own record, {5, 0, 1, 0}, must come between the mark and the
        // release, which moves to 13.
        int32_t position = 5;
        e.Emit(c.emitter, position);
        EXPECT_EQ(e.Records(), c.after) << c.name;
    }

    // Appending: a mark at the end moves behind a 1-byte instruction, not behind a division.
    for (const KIntrinsicEmitter *emitter : {&EmitOp_SLPInt_CompareG_SLInt_SLPP, &EmitOp_E_SLPInt_Divide_SLInt_SLPP}) {
        Expression e;
        e.Write(kPushInt5);
        // The mark sits at 8, the end of the code, which is also where the instruction is
        // appended.
        e.Routes.InsertMark(8);
        int32_t position = 8;
        e.Emit(*emitter, position);
        const std::vector<Record> moved = {{9, 0, NoRoute, 0}};
        // Both records are at 8, and the mark must come first so that it still precedes the
        // division's route.
        const std::vector<Record> routed = {{8, 0, NoRoute, 0}, {8, 0, 1, 0}};
        EXPECT_EQ(e.Records(), emitter->HasRoute() ? routed : moved);
    }
}

TEST(IntrinsicEmission, APendingDebugPointMarksTheNewInstruction) {
    // One shared record serves all the cases. Each pending case adds its own line, and the
    // emission takes it.
    KBytecode::KDebugPoints::KShared shared;
    const struct {
        const char *name;
        const KIntrinsicEmitter &emitter;
        bool pending;
        Positions after;
    } cases[] = {
        {"pending, 1 byte", EmitOp_SLPString_Add_SLString_SLPP, true, {0, 5, 6, 10}},
        {"pending, division", EmitOp_E_SLPDouble_Divide_SLDouble_SLPP, true, {0, 5, 13, 17}},
        // No point is made; the point at p keeps the new instruction in its stretch.
        {"nothing pending, 1 byte", EmitOp_SLPString_Add_SLString_SLPP, false, {0, 5, 10}},
        {"nothing pending, division", EmitOp_E_SLPDouble_Divide_SLDouble_SLPP, false, {0, 5, 17}},
    };
    for (const auto &c : cases) {
        Expression e;
        e.Write(Bytes(12, 0xAA));
        // The middle point is exactly at the insertion position, where a pending record makes the
        // difference. With one, a new point takes 5 and the old one moves with its code to 6 or
        // 13. Without one, the old point stays at 5. The point at 9 moves either way.
        for (int32_t at : {0, 5, 9}) {
            KDebugInfo::KBytecodePoint point;
            point.Position = at;
            point.Source = 0;
            e.Code.DebugPoints.Add(point);
        }
        if (c.pending) {
            // The record is filled by hand instead of being announced through an engine, so
            // setting Pending is needed to connect it to this buffer.
            shared.Deferred.Lines.Add(UString(u"step"));
            e.Code.DebugPoints.Pending = &shared;
        }
        int32_t position = 5;
        e.Emit(c.emitter, position);
        EXPECT_EQ(e.Points(), c.after) << c.name;
        EXPECT_EQ(e.Code.DebugPoints.Pending, nullptr) << c.name;
        if (c.pending) {
            // Index 1 is the new point at 5, in front of the one that moved, so the step text must
            // be attached there.
            EXPECT_TRUE(e.Code.DebugPoints[1].HasText()) << c.name;
        }
    }
}

TEST(IntrinsicEmission, OneCursorLaysInstructionsDownInCallingOrder) {
    Expression e;
    e.Write(kPushInt5);
    // The same variable goes through the three calls and takes the values 8, 9 and 10, so each
    // instruction lands behind the one before it and the push is moved to 10.
    int32_t position = 0;
    e.Emit(EmitOp_E_SLPInt_Divide_SLInt_SLPP, position);
    e.Emit(EmitOp_SLInt_CastDouble_SLP, position);
    e.Emit(EmitOp_SLDouble_Negative_SLP, position);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(e.Read(), (Bytes{0x8D, 0, 0, 0, 0, 0, 0, 0, 0x6D, 0x78, 0x3D, 0, 0, 0, 0x05, 0, 0, 0}));
    // Only the division has a route. The later insertions at 8 and 9 are behind its record, which
    // therefore stays at 0.
    EXPECT_EQ(e.Records(), (std::vector<Record>{{0, 0, 1, 0}}));
}

TEST(IntrinsicEmission, GrowingInTheMiddleKeepsEveryByte) {
    Expression e;
    Bytes old(501);
    // Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes, so a block
    // moved by a wrong distance does not match by chance.
    for (size_t i = 0; i < old.size(); ++i) old[i] = uint8_t(i * 7 + 1);
    e.Write({old[0]});
    e.Write(Bytes(old.begin() + 1, old.end()));  // grows to exactly the 501 bytes it needs
    // With no spare room, the next insertion has to grow the block and also shift the 401 bytes
    // behind position 100. If the capacity were larger, the test would not reach that path.
    ASSERT_EQ(e.Code.Capacity(), e.Code.Size());
    int32_t position = 100;
    e.Emit(EmitOp_E_SLPDouble_Divide_SLInt_SLPP, position);
    const Bytes division = {0x8F, 0, 0, 0, 0, 0, 0, 0};
    Bytes expected = old;
    expected.insert(expected.begin() + 100, division.begin(), division.end());
    EXPECT_EQ(e.Read(), expected);
    // 501 old bytes and the 8 of the division.
    EXPECT_GE(e.Code.Capacity(), 509u);
    EXPECT_EQ(position, 108);
}

TEST(IntrinsicEmission, NoStaleByteSurvivesAnInsertion) {
    // The same insertions into a fresh buffer and into one whose spare room holds 0xFF.
    auto build = [](bool stale) {
        Expression e;
        if (stale) {
            // 300 bytes are more than the 26 written later, so every insertion works over stale
            // 0xFF bytes. An operand that is not zeroed would show in the comparison.
            e.Write(Bytes(300, 0xFF));
            e.Code.Reset();  // keeps the block and its bytes
        }
        e.Write(kPushInt5);
        // The division inserted at the front is 8 bytes long, so middle = 8 is directly behind it
        // and in front of the push.
        int32_t front = 0, middle = 8, end = 8;
        e.Emit(EmitOp_E_SLPInt_Divide_SLInt_SLPP, front);
        e.Emit(EmitOp_SLPInt_Add_SLInt_SLPP, middle);
        // The end has to be read again because the two insertions made the code 8 + 1 + 8 = 17
        // bytes long. The Nop then follows the second division at 25.
        end = e.Code.End();
        e.Emit(EmitOp_E_SLPDouble_Divide_SLDouble_SLPP, end);
        e.Emit(EmitOp_Nop, end);
        return e.Read();
    };
    const Bytes fresh = build(false);
    EXPECT_EQ(build(true), fresh);
    EXPECT_EQ(fresh, (Bytes{0x8D, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0x3D, 0, 0, 0, 0x05, 0, 0, 0,  //
                            0x90, 0, 0, 0, 0, 0, 0, 0, 0xBA}));
}

TEST(IntrinsicEmission, AnImpossibleInsertionChangesNothing) {
    Expression e;
    e.Write(kPushInt5);
    e.Code.PostLinks[4].Add(0);
    // The link and this record at 0 are there to reveal an emitter that shifts the lists before it
    // has checked the position.
    e.Routes.Append(0, 4);
    // One past the end: the code is 8 bytes long, so 8 would still be a valid place to append.
    int32_t position = 9;
    EXPECT_THROW(e.Emit(EmitOp_E_SLPInt_Divide_SLInt_SLPP, position), EKListError);
    // A failed insertion leaves the caller's cursor as it was, along with the code, the links and
    // the routes.
    EXPECT_EQ(position, 9);
    EXPECT_EQ(e.Read(), kPushInt5);
    EXPECT_EQ(e.PostLinks(4), Positions{0});
    EXPECT_EQ(e.Records(), (std::vector<Record>{{0, 4, NoRoute, 0}}));

    // A work whose code went to a built expression has nothing to emit into.
    e.Work.Routes.reset();
    // Position 0 is valid, so the exception comes from the missing route list, even though this
    // instruction has no route of its own.
    position = 0;
    EXPECT_THROW(e.Emit(EmitOp_SLBool_Not_SLP, position), EKUnexpectedExecutionPoint);
    EXPECT_EQ(e.Read(), kPushInt5);
}

}  // namespace
