/*
 * Exercises KList, KListObjects, KListOwner and SortPointerListByField through their public calls.
 * A test builds a list with Fill, Add or SetCount, changes it, then compares count, capacity and
 * items with numbers worked out by hand or with a std::vector changed in step. Tracked and
 * SelfPointing are probe items: one logs the order of deletion, the other notices when it lies at
 * an address it was not constructed at. ExpectVersions runs tables of changes on lists built with
 * KListVersion and compares the version before and after. SelfPointing::live is static, so it has
 * to be back at zero when its test ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "support/ThrownText.h"

namespace {

// Item k holds k * 10, so an expected value tells its index: Fill(list, 3) gives 0 10 20. It
// appends, so a list that already has items keeps them in front.
template <class List> void Fill(List &list, int n) {
    for (int k = 0; k < n; ++k) list.Add(k * 10);
}

// Many additions keep every item in order; the block is reallocated only a few times (it grows
// geometrically), so a long list is not copied again and again.
TEST(ListTest, ManyAdditionsKeepEveryItem) {
    KList<int, int> list;
    EXPECT_EQ(list.Capacity(), 0);
    int growths = 0;
    for (int k = 0; k < 100000; ++k) {
        const int before = list.Capacity();
        list.Add(k);
        // The comparison adds 1 when this Add changed the capacity and 0 otherwise.
        growths += list.Capacity() != before;
        ASSERT_GE(list.Capacity(), list.Count());
    }
    // Growth by a fixed 100 slots would need about 1000 reallocations for 100000 items, so a bound
    // of 20 passes only if the step grows with the list.
    EXPECT_LE(growths, 20);
    for (int k = 0; k < 100000; ++k) ASSERT_EQ(list[k], k);
}

TEST(ListTest, AddOfItsOwnItemSurvivesGrowth) {
    KList<int, int> list;
    // 101 items are needed for index 100 to exist; it holds 100 * 10 = 1000. The loop below then
    // appends copies of it until no slot is free, so the Add after the loop has to reallocate.
    Fill(list, 101);
    while (list.Count() < list.Capacity()) list.Add(list[100]);
    list.Add(list[100]);  // the block moves while the item is read
    EXPECT_EQ(list.Last(), 1000);
}

TEST(ListTest, InsertAllocateDeleteAndNeighbours) {
    KList<int, int> list;
    Fill(list, 3);                       // 0 10 20
    // Insert returns the address of the new item. An index equal to the count is legal and means
    // append.
    EXPECT_EQ(*list.Insert(3, 30), 30);  // at count: appends
    *list.Allocate(1) = 5;               // 0 5 10 20 30
    list.Insert(0, -1);                  // -1 0 5 10 20 30
    list.Delete(2);                      // -1 0 10 20 30
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{-1, 0, 10, 20, 30}));
    // GetFromLast takes an offset from the last item that is zero or negative: with five items 0
    // is index 4 and -4 is index 0.
    EXPECT_EQ(list.GetFromLast(0), 30);
    EXPECT_EQ(list.GetFromLast(-4), -1);
    // Previous takes the address of an item inside the list, not an index. Index 2 holds 10, so
    // the item before it is 0.
    EXPECT_EQ(list.Previous(&list[2]), 0);
    // Decrease drops the last item, here 30, which leaves 20 at the end.
    list.Decrease();
    EXPECT_EQ(list.Last(), 20);
}

TEST(ListTest, GetFromLastOfTwoGivesTheFirst) {
    KList<int, int> list;
    Fill(list, 2);
    // The lowest legal offset for two items: index 1 - 1 = 0, which Fill set to 0. The same offset
    // on a list of one item is refused, as the table of errors below shows.
    EXPECT_EQ(list.GetFromLast(-1), 0);
}

TEST(ListTest, SetCountOfStringsConstructsEmptyStringsExactly) {
    KListObjects<UString, int> list;
    // On an empty list SetCount allocates exactly the slots asked for, with no spare room, so the
    // capacity is 5 as well.
    list.SetCount(5);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Capacity(), 5);
    for (const UString &s : list) EXPECT_EQ(s.Length(), 0);
    // Index 4 is among the items that SetCount(2) removes, so a string that holds text is
    // destroyed along with empty ones.
    list[4] = UString(u"kept");
    list.SetCount(2);  // destroys three strings, capacity stays
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 5);
}

TEST(ListTest, AppendListGrowsToExactlyTheSum) {
    KList<int, int> target;
    // The block is now exactly full, so AppendList has to grow it, and 2 + 3 = 5 shows that it
    // adds no reserve.
    target.SetCount(2);
    target[0] = 1;
    target[1] = 2;
    EXPECT_EQ(target.Capacity(), 2);
    KList<int, int> source;
    Fill(source, 3);
    target.AppendList(source);
    EXPECT_EQ(target.Capacity(), 5);
    EXPECT_EQ(std::vector<int>(target.begin(), target.end()), (std::vector<int>{1, 2, 0, 10, 20}));
    // Source and target are one list and its five slots are full, so the block being read has to
    // grow during the call. The count goes from 5 to 10, and index 9 is the copy of index 4, which
    // is 20.
    target.AppendList(target);  // onto itself
    EXPECT_EQ(target.Count(), 10);
    EXPECT_EQ(target[9], 20);
}

TEST(ListTest, EveryErrorHasItsTextAndLeavesTheListUnchanged) {
    // The names give the counts, which the limits in the expected texts refer to. The actions
    // capture these lists by reference, so the rows that use one list work on the same object in
    // turn.
    KList<int, int> empty;
    KList<int, int> one;
    Fill(one, 1);
    KList<int, int> two;
    Fill(two, 2);
    KList<int, int> three;
    Fill(three, 3);
    KList<int, unsigned short> shortTwo;
    shortTwo.Add(7);
    shortTwo.Add(8);
    KListObjects<UString, int> strings;
    strings.SetCount(3);

    // The upper limit depends on the call. Reading and Delete need an index below the count, while
    // Insert and Allocate also accept the count itself; with three items Delete refuses 3, but
    // Insert refuses only from 4 on.
    const struct {
        std::function<void()> action;
        const char *text;
    } cases[] = {
        {[&] { two[-1]; }, "List invalid index -1 (>=2)"},
        {[&] { two[2]; }, "List invalid index 2 (>=2)"},
        {[&] { shortTwo[5]; }, "List invalid index 5 (>=2)"},
        {[&] { strings[3]; }, "List invalid index 3 (>=3)"},
        {[&] { three.Insert(4, 1); }, "Insert invalid index 4 (>3)"},
        {[&] { three.Insert(-1, 1); }, "Insert invalid index -1"},
        {[&] { strings.Insert(4, UString(u"x")); }, "Insert invalid index 4 (>3)"},
        {[&] { three.Allocate(5); }, "Allocate invalid index 5 (>3)"},
        {[&] { three.Allocate(-2); }, "Allocate invalid index -2"},
        {[&] { three.Delete(3); }, "Delete invalid index 3"},
        {[&] { three.Delete(-1); }, "Delete invalid index -1"},
        {[&] { strings.Delete(3); }, "Delete invalid index 3"},
        {[&] { empty.Last(); }, "No list items"},
        {[&] { three.Previous(&three[0]); }, "No previous list item"},
        {[&] { one.GetFromLast(-1); }, "Get invalid list delta (-1)"},
        {[&] { two.GetFromLast(1); }, "Get invalid list delta (1)"},
        {[&] { empty.Decrease(); }, "Invalid decrease"},
        {[&] { KListObjects<UString, int>().Decrease(); }, "Invalid decrease"},
        {[&] { three.SetCount(-1); }, "Set invalid count -1"},
        {[&] { strings.SetCount(-4); }, "Set invalid count -4"},
        {[&] { three.SetCapacity(1); }, "Set invalid list capacity 1 (<3)"},
    };
    for (const auto &c : cases) EXPECT_EQ(ThrownText<EKListError>(c.action), c.text);

    // The refused calls ran on these same lists, so a partial change by one of them, such as a
    // raised count or shifted items, would still be visible here.
    EXPECT_EQ(std::vector<int>(three.begin(), three.end()), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(three.Count(), 3);
    EXPECT_EQ(strings.Count(), 3);
}

// Records the order in which objects are deleted.
struct Tracked {
    // Keeps a reference to the log, so the vector has to outlive the object. The test below
    // declares its log outside the block that holds the owner.
    Tracked(int id, std::vector<int> &log) : id(id), log(log) {}
    virtual ~Tracked() { log.push_back(id); }
    int id;
    std::vector<int> &log;
};

TEST(ListTest, OwnerDeletesLastToFirstAndSkipsNulls) {
    std::vector<int> log;
    {
        KListOwner<Tracked *, int> owner;
        owner.Add(new Tracked(1, log));
        owner.Add(nullptr);
        owner.Add(new Tracked(3, log));
        // Read before Clear, since afterwards there would be nothing to compare the kept capacity
        // with.
        const int capacity = owner.Capacity();
        owner.Clear();
        EXPECT_EQ(log, (std::vector<int>{3, 1}));
        EXPECT_EQ(owner.Count(), 0);
        EXPECT_EQ(owner.Capacity(), capacity);  // Clear keeps the block
        // These two are left in the list on purpose: the owner's destructor has to delete them at
        // the end of the block, again last to first, which appends 5 and then 4 to the log.
        owner.Add(new Tracked(4, log));
        owner.Add(new Tracked(5, log));
    }
    EXPECT_EQ(log, (std::vector<int>{3, 1, 5, 4}));
}

// An object that points into itself; copies and moves re-point, and the live count is kept.
struct SelfPointing {
    // Raised by each constructor, copy and move included, and lowered by the destructor. It
    // therefore counts objects that exist: too high means a missed destruction, too low a double
    // one.
    static inline int live = 0;
    // The default value lets a list construct items without arguments, as Allocate and SetCount
    // do.
    explicit SelfPointing(int value = 0) : self(this), value(value) { ++live; }
    SelfPointing(const SelfPointing &other) : self(this), value(other.value) { ++live; }
    // Points self at the new object instead of taking over the old address. The source still
    // exists and stays counted until its own destructor runs.
    SelfPointing(SelfPointing &&other) noexcept : self(this), value(other.value) { ++live; }
    // Takes over the value alone: neither object changes its address, so self must stay as it is,
    // and the live count does not change.
    SelfPointing &operator=(const SelfPointing &other) {
        value = other.value;
        return *this;
    }
    ~SelfPointing() {
        // An item relocated by copying its raw bytes would still hold its old address in self and
        // fail here.
        EXPECT_EQ(self, this);
        --live;
    }
    SelfPointing *self;
    int value;
};

TEST(ListTest, ObjectsPointingIntoThemselvesSurviveGrowthInsertAndDelete) {
    {
        KListObjects<SelfPointing, int> list;
        // Receives the same changes as the list, so the final order need not be worked out by
        // hand.
        std::vector<int> expected;
        for (int k = 0; k < 250; ++k) {  // grows twice
            list.Add(SelfPointing(k));
            expected.push_back(k);
        }
        list.Insert(0, SelfPointing(-1));
        expected.insert(expected.begin(), -1);
        list.Insert(100, SelfPointing(-2));
        expected.insert(expected.begin() + 100, -2);
        list.Delete(50);
        expected.erase(expected.begin() + 50);
        *list.Allocate(3) = SelfPointing(-3);
        expected.insert(expected.begin() + 3, -3);

        // 250 added, 3 put in and 1 deleted make 252. The temporaries passed to the calls are
        // already destroyed, so they do not count.
        EXPECT_EQ(SelfPointing::live, 252);
        std::vector<int> values;
        for (const SelfPointing &item : list) {
            ASSERT_EQ(item.self, &item);
            values.push_back(item.value);
        }
        EXPECT_EQ(values, expected);
        list.SetCount(10);
        EXPECT_EQ(SelfPointing::live, 10);
    }
    // Checked after the block, when the list's destructor has destroyed the last ten items.
    EXPECT_EQ(SelfPointing::live, 0);
}

TEST(ListTest, UnsignedShortListRefusesItem65536AndStaysIntact) {
    KList<int, unsigned short> list;
    // 65535 is the largest value an unsigned short holds. The capacity has to stop exactly there,
    // although a normal growth step would go past it.
    for (int k = 0; k < 65535; ++k) list.Add(k);
    EXPECT_EQ(list.Count(), 65535);
    EXPECT_EQ(list.Capacity(), 65535);
    // A full list asks for 101 more slots, 65535 + 101 = 65636, which the index type cannot hold.
    // The error has to come before an item is stored or moved.
    EXPECT_EQ(ThrownText<EKListError>([&] { list.Add(65535); }), "Set invalid list capacity 65636 (<65535)");
    EXPECT_EQ(ThrownText<EKListError>([&] { list.Insert(0, -1); }), "Set invalid list capacity 65636 (<65535)");
    EXPECT_EQ(list.Count(), 65535);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list.Last(), 65534);

    KListObjects<UString, unsigned short> strings;
    strings.SetCount(65535);
    EXPECT_EQ(ThrownText<EKListError>([&] { strings.Add(UString(u"x")); }), "Set invalid list capacity 65636 (<65535)");
    EXPECT_EQ(strings.Count(), 65535);
}

TEST(ListTest, SortPointerListByFieldSortsAscendingBySignedKey) {
    struct KRow {
        int Other;
        int Offset;
    };
    // Offsets 96, -4, 0, 56 sort to -4, 0, 56, 96, which are rows 1, 2, 3, 0. Compared as unsigned
    // numbers, -4 would come last.
    KRow rows[] = {{0, 96}, {1, -4}, {2, 0}, {3, 56}};
    KList<KRow *, int> list;
    for (KRow &row : rows) list.Add(&row);
    // Reorders the pointers in the list; the rows themselves stay where they are.
    SortPointerListByField(list, &KRow::Offset);
    std::vector<int> order;
    for (KRow *row : list) order.push_back(row->Other);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
}

// One change of a list of five items and whether it gives the list a new version.
template <class List> struct VersionCase {
    const char *what;
    std::function<void(List &)> change;
    bool newVersion;
};

// Each change made to a list of five items: the version is new exactly when the row says so, and
// reading it twice gives the same.
template <class List>
void ExpectVersions(const std::vector<VersionCase<List>> &cases, const std::function<void(List &, int)> &add) {
    for (const VersionCase<List> &c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each row, so one change cannot affect the next. The caller supplies add
        // because the item types need different construction.
        List list;
        for (int k = 0; k < 5; ++k) add(list, k);
        const uint64_t before = list.Version();
        c.change(list);
        EXPECT_EQ(list.Version() != before, c.newVersion);
        EXPECT_EQ(list.Version(), list.Version());
    }
}

// An index kept beside a list follows it by its version: appends and growth keep it, every other
// change of the items gives a new one, and so does a change made in place once the list is told.
TEST(ListTest, EveryChangeButAnAppendGivesTheListANewVersion) {
    using Values = KList<int, int, KListVersion>;
    // Rows marked false leave the five existing items at their indexes, so an index built earlier
    // still holds. Rows marked true remove, shift or replace at least one of them.
    ExpectVersions<Values>(
        {
            {"Add", [](Values &l) { l.Add(7); }, false},
            {"Insert at the count", [](Values &l) { l.Insert(l.Count(), 7); }, false},
            {"Allocate at the count", [](Values &l) { *l.Allocate(l.Count()) = 7; }, false},
            {"SetCount higher", [](Values &l) { l.SetCount(9); }, false},
            {"SetCount to the count", [](Values &l) { l.SetCount(5); }, false},
            {"AppendList of itself", [](Values &l) { l.AppendList(l); }, false},
            {"SetCapacity", [](Values &l) { l.SetCapacity(100); }, false},
            {"an item read", [](Values &l) { EXPECT_EQ(l[2], 2); }, false},
            {"a refused Delete", [](Values &l) { EXPECT_THROW(l.Delete(5), EKListError); }, false},
            {"Insert in the middle", [](Values &l) { l.Insert(2, 7); }, true},
            {"Allocate at the front", [](Values &l) { *l.Allocate(0) = 7; }, true},
            {"Delete in the middle", [](Values &l) { l.Delete(2); }, true},
            {"Delete of the last", [](Values &l) { l.Delete(4); }, true},
            {"Decrease", [](Values &l) { l.Decrease(); }, true},
            {"SetCount lower", [](Values &l) { l.SetCount(3); }, true},
            {"shrunk and grown back",
             [](Values &l) {
                 // Ends with the same count and the same values as before, so the version is the
                 // one sign that an item was taken out in between.
                 l.Decrease();
                 l.Add(4);
             },
             true},
            {"an item overwritten, told",
             [](Values &l) {
                 // A write through the returned reference goes past the list, which cannot notice
                 // it; EntriesChanged is how the caller reports it.
                 l[2] = 7;
                 l.EntriesChanged();
             },
             true},
        },
        [](Values &l, int k) { l.Add(k); });

    using Texts = KListObjects<UString, unsigned short, KListVersion>;
    ExpectVersions<Texts>(
        {
            {"Add", [](Texts &l) { l.Add(UString(u"x")); }, false},
            {"SetCount higher", [](Texts &l) { l.SetCount(9); }, false},
            {"Insert at the front", [](Texts &l) { l.Insert(0, UString(u"x")); }, true},
            {"Allocate in the middle", [](Texts &l) { l.Allocate(3); }, true},
            {"Delete", [](Texts &l) { l.Delete(1); }, true},
            {"Decrease", [](Texts &l) { l.Decrease(); }, true},
            {"SetCount 0", [](Texts &l) { l.SetCount(0); }, true},
        },
        [](Texts &l, int) { l.Add(UString(u"t")); });

    using Owned = KListOwner<UString *, int, KListVersion>;
    // The list owns the strings made with new, and Clear deletes them.
    ExpectVersions<Owned>({{"Clear", [](Owned &l) { l.Clear(); }, true}},
                          [](Owned &l, int) { l.Add(new UString(u"o")); });

    struct KRow {
        int Key;
    };
    KRow rows[] = {{3}, {1}, {2}, {0}, {4}};
    using Rows = KList<KRow *, int, KListVersion>;
    // Sorting keeps the count and the set of pointers but moves items to other indexes, so it
    // needs a new version. The adder indexes rows with k from 0 to 4, hence five rows.
    ExpectVersions<Rows>({{"sorted", [](Rows &l) { SortPointerListByField(l, &KRow::Key); }, true}},
                         [&rows](Rows &l, int k) { l.Add(&rows[k]); });
}

// No two lists share a version, not even a list made where another one lay.
TEST(ListTest, AListMadeWhereAnotherLayHasAnotherVersion) {
    using Values = KList<int, int, KListVersion>;
    // Raw storage with the list's size and alignment, so that two lists can be built one after the
    // other at the same address.
    alignas(Values) unsigned char place[sizeof(Values)];
    Values *first = std::construct_at(reinterpret_cast<Values *>(place));
    Fill(*first, 3);
    const uint64_t version = first->Version();
    std::destroy_at(first);
    Values *second = std::construct_at(reinterpret_cast<Values *>(place));
    Fill(*second, 3);
    // Address, count and items are equal to those of the first list, so a version derived from
    // them would repeat here.
    EXPECT_NE(second->Version(), version);
    Values other;
    EXPECT_NE(other.Version(), second->Version());
    EXPECT_NE(other.Version(), version);
    // An object built with construct_at is not destroyed automatically at the end of the scope,
    // unlike the list named other.
    std::destroy_at(second);
}

}  // namespace
