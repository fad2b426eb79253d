#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "support/ThrownText.h"

namespace {

void Fill(KList<int, int> &list, int n) {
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
        growths += list.Capacity() != before;
        ASSERT_GE(list.Capacity(), list.Count());
    }
    EXPECT_LE(growths, 20);
    for (int k = 0; k < 100000; ++k) ASSERT_EQ(list[k], k);
}

TEST(ListTest, AddOfItsOwnItemSurvivesGrowth) {
    KList<int, int> list;
    Fill(list, 101);
    while (list.Count() < list.Capacity()) list.Add(list[100]);
    list.Add(list[100]);  // the block moves while the item is read
    EXPECT_EQ(list.Last(), 1000);
}

TEST(ListTest, InsertAllocateDeleteAndNeighbours) {
    KList<int, int> list;
    Fill(list, 3);                       // 0 10 20
    EXPECT_EQ(*list.Insert(3, 30), 30);  // at count: appends
    *list.Allocate(1) = 5;               // 0 5 10 20 30
    list.Insert(0, -1);                  // -1 0 5 10 20 30
    list.Delete(2);                      // -1 0 10 20 30
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{-1, 0, 10, 20, 30}));
    EXPECT_EQ(list.GetFromLast(0), 30);
    EXPECT_EQ(list.GetFromLast(-4), -1);
    EXPECT_EQ(list.Previous(&list[2]), 0);
    list.Decrease();
    EXPECT_EQ(list.Last(), 20);
}

TEST(ListTest, GetFromLastOfTwoGivesTheFirst) {
    KList<int, int> list;
    Fill(list, 2);
    EXPECT_EQ(list.GetFromLast(-1), 0);
}

TEST(ListTest, SetCountOfStringsConstructsEmptyStringsExactly) {
    KListObjects<UString, int> list;
    list.SetCount(5);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Capacity(), 5);
    for (const UString &s : list) EXPECT_EQ(s.Length(), 0);
    list[4] = UString(u"kept");
    list.SetCount(2);  // destroys three strings, capacity stays
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 5);
}

TEST(ListTest, AppendListGrowsToExactlyTheSum) {
    KList<int, int> target;
    target.SetCount(2);
    target[0] = 1;
    target[1] = 2;
    EXPECT_EQ(target.Capacity(), 2);
    KList<int, int> source;
    Fill(source, 3);
    target.AppendList(source);
    EXPECT_EQ(target.Capacity(), 5);
    EXPECT_EQ(std::vector<int>(target.begin(), target.end()), (std::vector<int>{1, 2, 0, 10, 20}));
    target.AppendList(target);  // onto itself
    EXPECT_EQ(target.Count(), 10);
    EXPECT_EQ(target[9], 20);
}

TEST(ListTest, EveryErrorHasItsTextAndLeavesTheListUnchanged) {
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

    EXPECT_EQ(std::vector<int>(three.begin(), three.end()), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(three.Count(), 3);
    EXPECT_EQ(strings.Count(), 3);
}

// Records the order in which objects are deleted.
struct Tracked {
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
        const int capacity = owner.Capacity();
        owner.Clear();
        EXPECT_EQ(log, (std::vector<int>{3, 1}));
        EXPECT_EQ(owner.Count(), 0);
        EXPECT_EQ(owner.Capacity(), capacity);  // Clear keeps the block
        owner.Add(new Tracked(4, log));
        owner.Add(new Tracked(5, log));
    }
    EXPECT_EQ(log, (std::vector<int>{3, 1, 5, 4}));
}

// An object that points into itself; copies and moves re-point, and the live count is kept.
struct SelfPointing {
    static inline int live = 0;
    explicit SelfPointing(int value = 0) : self(this), value(value) { ++live; }
    SelfPointing(const SelfPointing &other) : self(this), value(other.value) { ++live; }
    SelfPointing(SelfPointing &&other) noexcept : self(this), value(other.value) { ++live; }
    SelfPointing &operator=(const SelfPointing &other) {
        value = other.value;
        return *this;
    }
    ~SelfPointing() {
        EXPECT_EQ(self, this);
        --live;
    }
    SelfPointing *self;
    int value;
};

TEST(ListTest, ObjectsPointingIntoThemselvesSurviveGrowthInsertAndDelete) {
    {
        KListObjects<SelfPointing, int> list;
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
    EXPECT_EQ(SelfPointing::live, 0);
}

TEST(ListTest, UnsignedShortListRefusesItem65536AndStaysIntact) {
    KList<int, unsigned short> list;
    for (int k = 0; k < 65535; ++k) list.Add(k);
    EXPECT_EQ(list.Count(), 65535);
    EXPECT_EQ(list.Capacity(), 65535);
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
    KRow rows[] = {{0, 96}, {1, -4}, {2, 0}, {3, 56}};
    KList<KRow *, int> list;
    for (KRow &row : rows) list.Add(&row);
    SortPointerListByField(list, &KRow::Offset);
    std::vector<int> order;
    for (KRow *row : list) order.push_back(row->Other);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
}

}  // namespace
