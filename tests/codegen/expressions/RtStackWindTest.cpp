/*
 * Tests the KRtStackWind declared under codegen/expressions, from resolving routes to inserting,
 * splicing, appending and searching records. Each table lists tuples that Fill appends to a list;
 * the operation runs, and Read returns tuples to compare with the expected ones. Resolve does the
 * same for ResolveWindRoutes and also collects the words written into the code. The last test
 * computes its expectations with linear scans instead of fixed tables. Throughout, positions are
 * ordered as unsigned values, and a record with zero delta and no route acts as a mark.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "codegen/expressions/RtStackWind.h"
#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "vm/VmMemory.h"

namespace {

constexpr int32_t N = KRtStackWindItem::NoRoute;
constexpr int32_t r = 1;                               // the usual route-operand offset
using Record = std::tuple<int32_t, int32_t, int32_t>;  // position, delta, route offset
using Records = std::vector<Record>;

// Does no sorting: the tables themselves have to list positions in ascending unsigned order.
void Fill(KRtStackWind &list, const Records &records) {
    for (const auto &[position, delta, route] : records) list.Append(position, delta, route);
}

Records Read(const KRtStackWind &list) {
    Records records;
    for (const KRtStackWindItem &item : list) records.emplace_back(item.Position, item.StackDelta, item.RouteOffset);
    return records;
}

// Resolves `records` over 100 bytes of zeroed code; returns the nonzero int32 words written, by
// code position, and leaves the remaining records in `left`.
std::map<int, int32_t> Resolve(const Records &records, Records &left) {
    KMemStorage code;
    code.Expand(100);
    KRtStackWind list;
    Fill(list, records);
    ResolveWindRoutes(code, list);
    left = Read(list);
    std::map<int, int32_t> written;
    for (int at = 0; at + 4 <= 100; ++at) {
        // Takes a nonzero byte after a zero byte as the start of a word. That holds for distances
        // from 1 to 255, where the three higher bytes are zero; larger ones could be split or
        // placed wrongly.
        if (code.Block()[at] != 0 && (at == 0 || code.Block()[at - 1] == 0)) written[at] = ReadI32(code.Block() + at);
    }
    return written;
}

// The written word is the target's position minus the route's, stored at the route's position plus
// its operand offset. In the third case the route at 8 has level 4; the push at 16 raises the
// depth to 8 and the release at 24 takes it to 0, so 24 - 8 = 16 goes to 9. In the cast case 16 -
// 4 = 12 goes to 4 + 8 = 12.
TEST(RtStackWindTest, ResolveRoutesToTheReleaseThatTakesTheStackBelowTheLevel) {
    const struct {
        const char *name;
        Records records;
        std::map<int, int32_t> written;
        Records left;
    } cases[] = {
        {"to the mark in front of the release; the release itself stays for the block",
         {{10, 4, N}, {14, 0, r}, {20, 0, N}, {20, -4, r}},
         {{15, 6}},
         {{20, 0, r}}},
        {"a route lands on the release, never on the record two before it",
         {{0, 4, N},
          {8, 4, N},
          {16, 0, r},
          {24, 4, N},
          {32, 4, N},
          {41, 0, N},
          {41, -4, r},
          {49, 0, N},
          {65, -4, N},
          {73, -4, r}},
         {{17, 57}, {42, 8}},
         {}},
        {"a route right behind its push never routes to itself",
         {{0, 4, N}, {8, 0, r}, {16, 4, N}, {24, -8, N}},
         {{9, 16}},
         {}},
        {"a level that the depth never falls below writes nothing", {{0, 4, N}, {8, 0, r}}, {}, {}},
        {"the route operand of a cast sits at 8", {{0, 4, N}, {4, 0, 8}, {16, -4, N}}, {{12, 12}}, {}},
        {"an empty list stays empty", {}, {}, {}},
    };
    for (const auto &c : cases) {
        Records left;
        EXPECT_EQ(Resolve(c.records, left), c.written) << c.name;
        // Only the first case leaves a record: the release at 20, with its delta now 0 and its
        // route kept.
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST(RtStackWindTest, ResolveRefusesARouteOperandOutsideTheCode) {
    KMemStorage code;
    code.Expand(8);
    KRtStackWind list;
    // The route has a target at 8, so its distance would be written at 7, and four bytes from
    // there run past the 8 that exist.
    Fill(list, {{0, 4, N}, {6, 0, r}, {8, -4, N}});
    EXPECT_THROW(ResolveWindRoutes(code, list), EKUnexpectedExecutionPoint);
}

TEST(RtStackWindTest, InsertionsKeepMarksInFrontAndMoveWhatFollows) {
    // Usable in the lambdas without capturing only because they are constants; a capture would
    // stop the lambdas from converting to the function pointer below.
    const int32_t p = 20, n = 8;
    const struct {
        const char *name;
        Records before;
        void (*insert)(KRtStackWind &);
        Records after;
    } cases[] = {
        {"delta behind a mark, in front of a record at p",
         {{p, 0, N}, {p, 4, r}},
         [](KRtStackWind &l) { l.InsertDelta(p, -4, n); },
         {{p, 0, N}, {p, -4, N}, {p + n, 4, r}}},
        {"route among records before and after p",
         {{10, 4, N}, {p, 4, N}, {30, -4, N}},
         [](KRtStackWind &l) { l.InsertRoute(p, 0, n, 1); },
         {{10, 4, N}, {p, 0, 1}, {p + n, 4, N}, {30 + n, -4, N}}},
        {"delta at the end leaves a mark there in front of it",
         {{p, 0, N}},
         [](KRtStackWind &l) { l.InsertDelta(p, 4, n); },
         {{p, 0, N}, {p, 4, N}}},
        {"a mark goes in front of everything at p and moves nothing",
         {{10, 4, N}, {p, 4, r}},
         [](KRtStackWind &l) { l.InsertMark(p); },
         {{10, 4, N}, {p, 0, N}, {p, 4, r}}},
        {"shifting moves marks at p too",
         {{10, 4, N}, {p, 0, N}, {30, 0, r}},
         [](KRtStackWind &l) { l.ShiftPositions(p, n); },
         {{10, 4, N}, {p + n, 0, N}, {30 + n, 0, r}}},
        {"an empty list takes a delta", {}, [](KRtStackWind &l) { l.InsertDelta(0, 4, 8); }, {{0, 4, N}}},
    };
    for (const auto &c : cases) {
        KRtStackWind list;
        Fill(list, c.before);
        // Where a record is inserted, it keeps position 20 and what follows it moves by 8.
        // InsertMark takes no length and moves nothing, while ShiftPositions inserts nothing and
        // moves marks at 20 to 28 as well.
        c.insert(list);
        EXPECT_EQ(Read(list), c.after) << c.name;
    }
}

TEST(RtStackWindTest, InsertListSplicesRecordsAndMovesEverythingBehind) {
    const struct {
        const char *name;
        Records target;
        Records source;
        Records after;
    } cases[] = {
        {"source records go in front of the records at p", {{100, 4, N}}, {{4, 0, r}}, {{104, 0, r}, {110, 4, N}}},
        {"records between p and p + first source position move too",
         {{50, 4, N}, {100, 4, N}, {102, -4, N}, {200, 0, r}},
         {{4, 0, r}, {6, 4, N}},
         {{50, 4, N}, {104, 0, r}, {106, 4, N}, {110, 4, N}, {112, -4, N}, {210, 0, r}}},
        {"an empty source only moves the records at or after p",
         {{50, 4, N}, {100, 0, N}, {120, -4, N}},
         {},
         {{50, 4, N}, {110, 0, N}, {130, -4, N}}},
    };
    for (const auto &c : cases) {
        KRtStackWind list, source;
        Fill(list, c.target);
        Fill(source, c.source);
        // With p = 100 and length 10, source positions 4 and 6 become 104 and 106, while target
        // positions 100 and 102 become 110 and 112. The record at 50 lies before p and stays.
        list.InsertList(100, source, 10);
        EXPECT_EQ(Read(list), c.after) << c.name;
        EXPECT_EQ(Read(source), c.source) << c.name;
    }
}

TEST(RtStackWindTest, AppendShiftedAndPositionsAboveTwoGigabytesCompareUnsigned) {
    KRtStackWind list, source;
    Fill(list, {{4, 4, N}});
    Fill(source, {{0, 0, r}, {8, -4, N}});
    // The shift applies to the source records alone: 0 and 8 become 12 and 20, and the record at 4
    // stays.
    list.AppendShifted(source, 12);
    EXPECT_EQ(Read(list), (Records{{4, 4, N}, {12, 0, r}, {20, -4, N}}));

    KRtStackWind high;
    Fill(high, {{10, 4, N}, {INT32_MIN + 4, 0, N}});
    high.ShiftPositions(20, 4);  // the high position lies after 20, not before it
    EXPECT_EQ(Read(high), (Records{{10, 4, N}, {INT32_MIN + 8, 0, N}}));
}

// The index search halves the list: on a table of runs of equal positions, with marks among them
// and positions above 2 GiB, it gives the index a scan from the end gives, and an insertion lands
// where the scan put it (behind the last mark at p, in front of the other records at p).
TEST(RtStackWindTest, SearchesGiveWhatAScanFromTheEndGives) {
    // Runs of equal positions separate the two searches. At p = 16 both give index 6, since there
    // is no mark; at p = 24 the index is 8, but an insertion goes behind the mark, to 9.
    const Records table = {{0, 0, N},  {0, 4, N},   {8, 4, r},  {8, 0, N},          {8, 0, N},         {8, -4, N},
                           {16, 4, r}, {16, -4, N}, {24, 0, N}, {INT32_MIN, 0, N}, {INT32_MIN, 4, r}, {-8, 0, N}};
    const auto scanIndex = [](const Records &records, int32_t p) {
        size_t index = records.size();
        while (index > 0 && !(uint32_t(std::get<0>(records[index - 1])) < uint32_t(p))) --index;
        return int(index);
    };
    const auto scanInsertion = [](const Records &records, int32_t p) {
        size_t index = records.size();
        while (index > 0) {
            // Stops at a record before p or at a mark on p, whichever comes first from the end;
            // the other records at p are passed and so end up behind the insertion.
            const auto &[position, delta, route] = records[index - 1];
            if (uint32_t(position) < uint32_t(p) || (position == p && delta == 0 && route == N)) break;
            --index;
        }
        return index;
    };
    for (const int32_t p : {0, 4, 8, 12, 16, 24, 30, INT32_MIN, INT32_MIN + 4, -8, -4}) {
        // Includes length 0, where both searches must give 0, and the full table.
        for (size_t length = 0; length <= table.size(); ++length) {
            const Records records(table.begin(), table.begin() + std::ptrdiff_t(length));
            KRtStackWind list;
            Fill(list, records);
            EXPECT_EQ(list.FindIndex(p), scanIndex(records, p)) << "p " << p << ", " << length << " records";
            Records expected = records;
            const size_t at = scanInsertion(records, p);
            // Moves the records behind the insertion point first; done after the insertion, this
            // loop would also move the new record away from p.
            for (size_t k = at; k < expected.size(); ++k) std::get<0>(expected[k]) += 8;
            expected.insert(expected.begin() + std::ptrdiff_t(at), Record{p, 4, N});
            list.InsertDelta(p, 4, 8);
            EXPECT_EQ(Read(list), expected) << "p " << p << ", " << length << " records";
        }
    }
}

}  // namespace
