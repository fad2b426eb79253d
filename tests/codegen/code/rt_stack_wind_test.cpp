/*
 * Checks KRtStackWind, a list of records (code position, stack delta, route-operand offset)
 * ordered by unsigned position, and ResolveWindRoutes, which writes route distances from such a
 * list into code. Fill and Read turn tuples into a list and back, so cases are written as plain
 * tables. The first tests run fixed tables; the later ones apply the same operations to the list
 * and to a simpler model, a scan from the end or PlainRoutes, and compare the records. Many cases
 * turn on marks, records with zero delta and no route, because an insertion at a position goes
 * behind the last mark there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "codegen/code/RtStackWind.h"
#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "vm/VmMemory.h"

namespace {

constexpr int32_t N = KRtStackWindItem::NoRoute;
constexpr int32_t r = 1;                               // the usual route-operand offset
using Record = std::tuple<int32_t, int32_t, int32_t>;  // position, delta, route offset
using Records = std::vector<Record>;

// Records are appended in the order given, so a table must already be in unsigned position order;
// the index search depends on it.
void Fill(KRtStackWind &list, const Records &records) {
    for (const auto &[position, delta, route] : records) list.Append(position, delta, route);
}

// Reads through the list's iterator, so the comparison sees the positions it reports, however the
// list stores them.
Records Read(const KRtStackWind &list) {
    Records records;
    for (const KRtStackWindItem &item : list) records.emplace_back(item.Position, item.StackDelta, item.RouteOffset);
    return records;
}

// Resolves `records` over 100 bytes of zeroed code; returns the nonzero int32 words written, by
// code position, and leaves the remaining records in `left`.
std::map<int, int32_t> Resolve(const Records &records, Records &left) {
    KMemStorage code;
    // The highest position in the tables is 73, whose operand would take bytes 74 to 77, so 100
    // bytes hold them all.
    code.Expand(100);
    KRtStackWind list;
    Fill(list, records);
    ResolveWindRoutes(code, list);
    left = Read(list);
    std::map<int, int32_t> written;
    for (int at = 0; at + 4 <= 100; ++at) {
        // A word is found by a nonzero byte that follows a zero one. This works because the
        // distances here are below 256 and stored low byte first: 57 at 17 is 39 00 00 00 and
        // gives the single entry written[17] = 57. A distance whose low byte is zero would be
        // reported at the wrong position.
        if (code.Block()[at] != 0 && (at == 0 || code.Block()[at - 1] == 0)) written[at] = ReadI32(code.Block() + at);
    }
    return written;
}

// A route's level is the depth after its own delta. Its target is the later record where the depth
// first falls below that level, or the mark directly in front of that record. In the second case
// the route at 16 has level 8 and the depth reaches 4 at 73, so 73 - 16 = 57 is written at 17. The
// route at 41 has level 12 and the depth drops to 8 at 65, but the mark at 49 is taken: 49 - 41 =
// 8, written at 42.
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
        // In the first case the release at 20 comes back as {20, 0, r}: its delta is used up, its
        // route is still open. The other cases leave nothing.
        EXPECT_EQ(left, c.left) << c.name;
    }
}

// The operand would start at 6 + 1 = 7 and take bytes 7 to 10 of an 8-byte block. The release at 8
// is needed to give the route a target, since a route without one writes nothing.
TEST(RtStackWindTest, ResolveRefusesARouteOperandOutsideTheCode) {
    KMemStorage code;
    code.Expand(8);
    KRtStackWind list;
    Fill(list, {{0, 4, N}, {6, 0, r}, {8, -4, N}});
    EXPECT_THROW(ResolveWindRoutes(code, list), EKUnexpectedExecutionPoint);
}

TEST(RtStackWindTest, InsertionsKeepMarksInFrontAndMoveWhatFollows) {
    // Both must stay const with constant initialisers: the lambdas use them without a capture, and
    // only a lambda without captures converts to the `insert` function pointer.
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
        // An inserted delta or route stays at 20 and the records behind it move by 8, so an old
        // record at 20 ends at 28 and one at 30 ends at 38.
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
        // Source positions are raised by 100, and target records at or after 100 move by 10. The
        // record at 102 ends at 112 even though the first spliced record lands at 104: the split
        // is made at p.
        list.InsertList(100, source, 10);
        EXPECT_EQ(Read(list), c.after) << c.name;
        // The splice must leave the source as it was, without the added 100.
        EXPECT_EQ(Read(source), c.source) << c.name;
    }
}

TEST(RtStackWindTest, AppendShiftedAndPositionsAboveTwoGigabytesCompareUnsigned) {
    KRtStackWind list, source;
    Fill(list, {{4, 4, N}});
    Fill(source, {{0, 0, r}, {8, -4, N}});
    list.AppendShifted(source, 12);
    EXPECT_EQ(Read(list), (Records{{4, 4, N}, {12, 0, r}, {20, -4, N}}));

    // Read as unsigned, INT32_MIN + 4 is 2147483652; a signed compare would take it for a position
    // before 20 and leave it unmoved.
    KRtStackWind high;
    Fill(high, {{10, 4, N}, {INT32_MIN + 4, 0, N}});
    high.ShiftPositions(20, 4);  // the high position lies after 20, not before it
    EXPECT_EQ(Read(high), (Records{{10, 4, N}, {INT32_MIN + 8, 0, N}}));
}

// The index search halves the list: on a table of runs of equal positions, with marks among them
// and positions above 2 GiB, it gives the index a scan from the end gives, and an insertion lands
// where the scan put it (behind the last mark at p, in front of the other records at p).
TEST(RtStackWindTest, SearchesGiveWhatAScanFromTheEndGives) {
    // Sorted as unsigned values, so -8 (4294967288) comes last. The run at 8 has one record in
    // front of its two marks and one behind them: for p = 8 the index search gives 2, while an
    // insertion goes to 5.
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
            const auto &[position, delta, route] = records[index - 1];
            if (uint32_t(position) < uint32_t(p) || (position == p && delta == 0 && route == N)) break;
            --index;
        }
        return index;
    };
    // Positions that occur and positions in the gaps meet every prefix of the table, from empty to
    // full, so runs of equal positions are also cut in the middle.
    for (const int32_t p : {0, 4, 8, 12, 16, 24, 30, INT32_MIN, INT32_MIN + 4, -8, -4}) {
        for (size_t length = 0; length <= table.size(); ++length) {
            const Records records(table.begin(), table.begin() + std::ptrdiff_t(length));
            KRtStackWind list;
            Fill(list, records);
            EXPECT_EQ(list.FindIndex(p), scanIndex(records, p)) << "p " << p << ", " << length << " records";
            Records expected = records;
            const size_t at = scanInsertion(records, p);
            // The shift comes before the insertion so that the new record keeps p. A record at -8
            // moves to 0 and is then out of unsigned order, which is why FindIndex is asked before
            // the list is changed.
            for (size_t k = at; k < expected.size(); ++k) std::get<0>(expected[k]) += 8;
            expected.insert(expected.begin() + std::ptrdiff_t(at), Record{p, 4, N});
            list.InsertDelta(p, 4, 8);
            EXPECT_EQ(Read(list), expected) << "p " << p << ", " << length << " records";
        }
    }
}

// The records a plain sorted array holds under the same operations: the list's free places and
// relative positions must give exactly these records and positions.
class PlainRoutes {
public:
    // Gives the first record at or after p, or the record count when all lie before it.
    int FindIndex(int32_t p) const {
        size_t index = records.size();
        while (index > 0 && !(uint32_t(std::get<0>(records[index - 1])) < uint32_t(p))) --index;
        return int(index);
    }
    void ShiftFrom(size_t index, int32_t n) {
        for (size_t k = index; k < records.size(); ++k) std::get<0>(records[k]) = Moved(std::get<0>(records[k]), n);
    }
    void ShiftPositions(int32_t p, int32_t n) { ShiftFrom(size_t(FindIndex(p)), n); }
    // Taking the first index at p puts the new mark in front of older marks there too.
    void InsertMark(int32_t p) { records.insert(records.begin() + FindIndex(p), Record{p, 0, N}); }
    // Stops behind the last mark at p, or behind the last record before p when there is none. The
    // shift starts at index + 1 so that the new record stays at p.
    void InsertRecord(Record record, int32_t n) {
        const int32_t p = std::get<0>(record);
        size_t index = records.size();
        while (index > 0) {
            const auto &[position, delta, route] = records[index - 1];
            if (uint32_t(position) < uint32_t(p) || (position == p && delta == 0 && route == N)) break;
            --index;
        }
        records.insert(records.begin() + std::ptrdiff_t(index), record);
        ShiftFrom(index + 1, n);
    }
    // Spliced records move by p only and the old ones behind them by n only, so the shift has to
    // start after the whole splice.
    void InsertList(int32_t p, const Records &source, int32_t n) {
        const int index = FindIndex(p);
        Records moved = source;
        for (Record &record : moved) std::get<0>(record) = Moved(std::get<0>(record), p);
        records.insert(records.begin() + index, moved.begin(), moved.end());
        ShiftFrom(size_t(index) + moved.size(), n);
    }
    void AppendShifted(const Records &source, int32_t shift) {
        for (Record record : source) {
            std::get<0>(record) = Moved(std::get<0>(record), shift);
            records.push_back(record);
        }
    }
    // Moves just the marks that open the run at `from`; a mark behind another record there stays.
    // The start index is taken once, before positions change. The caller must pick a `to` that
    // keeps the records in order.
    bool MoveMarks(int32_t from, int32_t to) {
        bool moved = false;
        for (size_t k = size_t(FindIndex(from)); k < records.size() && records[k] == Record{from, 0, N}; ++k) {
            std::get<0>(records[k]) = to;
            moved = true;
        }
        return moved;
    }

    Records records;

private:
    // Adds as unsigned because signed overflow is undefined: INT32_MAX plus 1 becomes INT32_MIN,
    // the next position in unsigned order.
    static int32_t Moved(int32_t position, int32_t n) { return int32_t(uint32_t(position) + uint32_t(n)); }
};

// Runs of insertions and shifts near the front, in the middle, at the end and mixed, from positions
// near 0 and across 2 GiB (positions compare unsigned), with splices, appends, moved marks and
// clearing between them: after every step the list reads as the plain array.
TEST(RtStackWindTest, FreePlacesAndRelativePositionsReadAsAPlainList) {
    enum Where { Front, Middle, End, Anywhere };
    const struct {
        const char *name;
        int32_t start;  // the code position the records start from
        Where where;
        int steps;
    } cases[] = {
        {"front, as a long sum puts its records", 0, Front, 600},
        {"middle", 0, Middle, 400},
        {"end", 0, End, 400},
        {"anywhere", 16, Anywhere, 800},
        {"front across 2 GiB", INT32_MAX - 2000, Front, 600},
        {"anywhere across 2 GiB", INT32_MAX - 3000, Anywhere, 800},
        {"anywhere above 2 GiB", INT32_MIN + 8, Anywhere, 400},
    };
    for (const auto &c : cases) {
        KRtStackWind list;
        PlainRoutes plain;
        uint32_t seed = 12345;
        // The fixed seed makes a failing step repeatable. The low 8 bits are dropped because in a
        // generator that wraps at a power of two they repeat after short periods.
        const auto next = [&seed](uint32_t bound) {
            seed = seed * 1103515245u + 12345u;
            return bound == 0 ? 0u : (seed >> 8) % bound;
        };
        int32_t end = c.start;  // the code's end: every record lies in [start, end]
        // Code grows past 2 GiB in these runs: the end moves as an unsigned position does.
        const auto grow = [&end](int32_t n) { end = int32_t(uint32_t(end) + uint32_t(n)); };
        for (int step = 0; step < c.steps; ++step) {
            // A position among the records: the first, one in the middle, the end, or any.
            const size_t count = plain.records.size();
            const auto positionAt = [&](size_t index) {
                return index < count ? std::get<0>(plain.records[index]) : end;
            };
            size_t at = 0;
            // Front takes index 0 or 1, Middle count / 2 plus 0 to 2, End the last record or the
            // code's end. The inner min keeps the subtraction from wrapping on an empty list, and
            // an index clamped to count reads as `end`.
            switch (c.where == Anywhere ? Where(next(3)) : c.where) {
            case Front: at = next(2); break;
            case Middle: at = count / 2 + next(3); break;
            default: at = count - std::min<size_t>(count, next(2)); break;
            }
            const int32_t p = positionAt(std::min(at, count));
            const int32_t n = int32_t(1 + next(9));
            const int32_t delta = int32_t(next(3)) * 4 - 4;
            std::string what;
            // Cases 6 to 8 are drawn in the Anywhere runs only.
            switch (next(c.where == Anywhere ? 9 : 6)) {
            case 0:
            case 1:
                // Delta 0 becomes 4, since a record with neither delta nor route would be a mark.
                list.InsertDelta(p, delta == 0 ? 4 : delta, n);
                plain.InsertRecord({p, delta == 0 ? 4 : delta, N}, n);
                grow(n);
                what = "delta";
                break;
            case 2:
                list.InsertRoute(p, delta, n, r);
                plain.InsertRecord({p, delta, r}, n);
                grow(n);
                what = "route";
                break;
            case 3:
                list.InsertMark(p);
                plain.InsertMark(p);
                what = "mark";
                break;
            case 4:
                list.ShiftPositions(p, n);
                plain.ShiftPositions(p, n);
                grow(n);
                what = "shift";
                break;
            case 5: {
                KRtStackWind source;
                Records records;
                // The bound is drawn again on each pass, which gives 0 to 3 records; steps of 0 to
                // 2 also produce equal positions.
                for (int32_t k = 0, at = 0; k < int32_t(next(4)); ++k, at += int32_t(next(3))) {
                    records.emplace_back(at, k % 2 == 0 ? 4 : 0, k % 2 == 0 ? N : r);
                    source.Append(at, k % 2 == 0 ? 4 : 0, k % 2 == 0 ? N : r);
                }
                // Reaches past the last source record by n, so old records land behind the splice:
                // with a last position of 3 and n = 5 they move by 8.
                const int32_t length = records.empty() ? n : std::get<0>(records.back()) + n;
                list.InsertList(p, source, length);
                plain.InsertList(p, records, length);
                grow(length);
                what = "splice";
                break;
            }
            case 6: {
                KRtStackWind source;
                source.Append(0, 4);
                source.Append(n, -4, r);
                // No record lies after `end`, so appending there keeps the order; the second
                // record lands on the new end.
                list.AppendShifted(source, end);
                plain.AppendShifted({{0, 4, N}, {n, -4, r}}, end);
                grow(n);
                what = "append";
                break;
            }
            case 7: {
                // Marks at p go back to a position just in front of p where no record lies.
                const int index = plain.FindIndex(p);
                // The position of the record in front, or the start when there is none, so the
                // marks pass no other record.
                const int32_t to = index == 0 ? c.start : std::get<0>(plain.records[size_t(index) - 1]);
                EXPECT_EQ(list.MoveMarks(p, to), plain.MoveMarks(p, to)) << c.name << ", step " << step;
                what = "move marks";
                break;
            }
            default:
                if (next(20) == 0) {
                    list.Clear();
                    plain.records.clear();
                    // An empty list draws its positions from `end`, so it has to go back as well.
                    end = c.start;
                    what = "clear";
                } else {
                    list.Append(end, 4);
                    plain.records.emplace_back(end, 4, N);
                    what = "append one";
                }
                break;
            }
            // Fatal, because the next step takes its position from these records and would carry a
            // difference on.
            ASSERT_EQ(Read(list), plain.records) << c.name << ", step " << step << " (" << what << " at " << p << ")";
            ASSERT_EQ(list.FindIndex(p), plain.FindIndex(p)) << c.name << ", step " << step;
        }
        if (!plain.records.empty()) {
            const size_t last = plain.records.size() - 1;
            EXPECT_EQ(list[int(last)].Position, std::get<0>(plain.records[last])) << c.name;
        }
        // Count() is one past the last record, and index 0 when the list is empty; both must be
        // refused.
        EXPECT_THROW(list[list.Count()], EKListError) << c.name;
    }
}

// One wind serves routine after routine: each fills it at the end, then the next is cleared and
// takes its records in front, where the room the end left behind is moved to.
TEST(RtStackWindTest, AClearedWindRefilledInFrontReadsAsAPlainList) {
    // The list lives through all six rounds while the model starts fresh in each, so a record or
    // offset left from an earlier round shows up as a difference.
    KRtStackWind list;
    for (int routine = 0; routine < 6; ++routine) {
        PlainRoutes plain;
        for (int32_t k = 0; k < 40 * (routine + 1); ++k) {
            list.Append(4 * k, 4);
            plain.records.emplace_back(4 * k, 4, N);
        }
        ASSERT_EQ(Read(list), plain.records) << "routine " << routine;
        list.Clear();
        plain.records.clear();
        list.Append(0, 4);
        plain.records.emplace_back(0, 4, N);
        for (int k = 0; k < 100 + 50 * routine; ++k) {
            // Each route goes behind the marks gathered at 0 and pushes earlier routes on by 2.
            // After two passes the list holds two marks at 0, then {0, -4, r}, {2, 4, r} and {4,
            // 4, N}.
            list.InsertRoute(0, k % 2 == 0 ? 4 : -4, 2, r);
            plain.InsertRecord({0, k % 2 == 0 ? 4 : -4, r}, 2);
            list.InsertMark(0);
            plain.InsertMark(0);
        }
        ASSERT_EQ(Read(list), plain.records) << "routine " << routine;
        list.Clear();
    }
}

}  // namespace
