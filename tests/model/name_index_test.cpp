// The name index: for every name and every position it answers the first entry at or after it and
// the last at or before it exactly as the walks over its list do, while the list grows, holds
// entries without a name yet, shrinks, has entries inserted or removed, shrinks and grows back, and
// once the list is told of an entry changed in place; a change in place that is not told stops a
// debug build at the next lookup.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "model/NameIndex.h"
#include "model/NameText.h"

namespace {

// A list whose entries bear a few names each; an entry without any has no name yet.
struct KTestList {
    KListObjects<std::vector<std::u16string>, int, KListVersion> entries;

    int Count() const { return entries.Count(); }
    uint64_t Version() const { return entries.Version(); }
    template <class Visit> bool NamesOf(int position, Visit visit) const {
        const std::vector<std::u16string> &names = entries[position];
        for (const std::u16string &name : names) visit(std::u16string_view(name));
        return !names.empty();
    }
    void Add(std::vector<std::u16string> names) { entries.Add(std::move(names)); }
    bool Bears(int position, const std::u16string &name) const {
        for (const std::u16string &borne : entries[position])
            if (borne == name) return true;
        return false;
    }
    // The walks the index stands for.
    int FirstWalked(const std::u16string &name, int from) const {
        for (int position = from < 0 ? 0 : from; position < Count(); ++position)
            if (Bears(position, name)) return position;
        return -1;
    }
    int LastWalked(const std::u16string &name, int to) const {
        for (int position = to < Count() ? to : Count() - 1; position >= 0; --position)
            if (Bears(position, name)) return position;
        return -1;
    }
};

std::u16string Key(int i) { return u"k" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'a' + i / 26); }

class NameIndexTest : public ::testing::Test {
protected:
    // Every name asked (those of the list, one it lacks and the empty one) from every position.
    void ExpectWalks(const char *when) {
        SCOPED_TRACE(when);
        std::vector<std::u16string> names{u"none", u""};
        for (int i = 0; i < 40; ++i) names.push_back(Key(i));
        for (const std::u16string &name : names)
            for (int position = -1; position <= list.Count(); ++position) {
                ASSERT_EQ(index.FirstAtOrAfter(list, name, position), list.FirstWalked(name, position)) << position;
                ASSERT_EQ(index.LastAtOrBefore(list, name, position), list.LastWalked(name, position)) << position;
            }
    }

    KTestList list;
    KNameIndex index;
};

TEST_F(NameIndexTest, AnswersAsTheWalksWhileTheListGrowsAndAfterItShrinks) {
    ExpectWalks("empty");
    // 37 names repeated, in three rounds of growth; every 5th entry bears a second name.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 150; ++i) {
            list.Add({Key(i % 37)});
            if (i % 5 == 0) list.entries.Last().push_back(Key((i + 11) % 39));
        }
        ExpectWalks("grown");
    }
    EXPECT_EQ(index.Covered(), 450);

    // An entry without a name yet ends what is filed; the entries after it are walked until it
    // gets its name.
    list.Add({});
    list.Add({Key(38)});
    ExpectWalks("an entry without a name");
    EXPECT_EQ(index.Covered(), 450);
    list.entries[450] = {Key(3), Key(3)};
    ExpectWalks("the entry named");
    EXPECT_EQ(index.Covered(), 452);

    // A shorter list is filed afresh.
    list.entries.SetCount(40);
    ExpectWalks("shrunk");
    EXPECT_EQ(index.Covered(), 40);
}

// Every change the list makes other than an append, each between two lookups, is seen by the index
// itself, which files the list afresh once and then answers from the entries as they are now. The
// changes keep or pass the count the index covered, so that the count alone does not tell of them.
TEST_F(NameIndexTest, EveryChangeOfTheListOtherThanAnAppendIsSeenByTheIndex) {
    using Entries = KListObjects<std::vector<std::u16string>, int, KListVersion>;
    const std::pair<const char *, std::function<void(Entries &)>> changes[] = {
        {"an entry inserted in the middle, the last dropped",
         [](Entries &e) {
             e.Insert(20, {Key(34), Key(7)});
             e.Decrease();
         }},
        {"an entry removed from the middle, one appended",
         [](Entries &e) {
             e.Delete(20);
             e.Add({Key(35)});
         }},
        {"an entry opened in the middle and named", [](Entries &e) { *e.Allocate(5) = {Key(36)}; }},
        {"shrunk and grown back to its count with other names",
         [](Entries &e) {
             e.SetCount(90);
             for (int i = 0; i < 10; ++i) e.Add({Key(30 + i % 8)});
         }},
        {"emptied and filled again, each entry a name further",
         [](Entries &e) {
             e.SetCount(0);
             for (int i = 0; i < 100; ++i) e.Add({Key((i + 1) % 30)});
         }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        list.entries.SetCount(0);
        for (int i = 0; i < 100; ++i) list.Add({Key(i % 30)});
        ExpectWalks("filed");
        const uint64_t filed = index.Filings();
        change(list.entries);
        ExpectWalks("changed");
        EXPECT_EQ(index.Covered(), list.Count());
        EXPECT_EQ(index.Filings(), filed + uint64_t(list.Count()));  // filed afresh once
    }
}

// A list that shrinks and grows again past what its index covered, between two lookups: the names at
// the freed places are found, by the index and by the checked lookup of a debug build alike.
TEST_F(NameIndexTest, AListThatShrinksAndGrowsAgainPastItsFiledEntriesIsFoundWithoutAWord) {
    struct Case {
        int filed, removed, added;
    } cases[] = {{20, 5, 8}, {40, 10, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filed);
        KTestList shrinking;
        KNameIndex filed;
        for (int i = 0; i < c.filed; ++i) shrinking.Add({Key(i)});
        EXPECT_EQ(filed.FirstAtOrAfter(shrinking, Key(0), 0), 0);
        shrinking.entries.SetCount(c.filed - c.removed);
        for (int i = 0; i < c.added; ++i) shrinking.Add({u"new" + Key(i)});
        const int at = c.filed - c.removed;
        const auto first = FromIndexOrWalk(
            shrinking.Count(), [&] { return filed.FirstAtOrAfter(shrinking, u"new" + Key(0), 0); },
            [&] { return shrinking.FirstWalked(u"new" + Key(0), 0); });
        EXPECT_EQ(first, at);
        EXPECT_EQ(filed.LastAtOrBefore(shrinking, u"new" + Key(0), shrinking.Count()), at);
    }
}

// An entry given other names in place, through the reference the list gives out, is no change the
// list sees: once the list is told (EntriesChanged) the index answers from the new names, and a
// debug build stops at the first lookup when it is not.
TEST_F(NameIndexTest, AnEntryRenamedInPlaceIsFoundOnceTheListIsTold) {
    for (bool told : {true, false}) {
        SCOPED_TRACE(told);
        KTestList renamed;
        KNameIndex filed;
        for (int i = 0; i < 30; ++i) renamed.Add({Key(i)});
        EXPECT_EQ(filed.FirstAtOrAfter(renamed, Key(7), 0), 7);
        renamed.entries[7] = {Key(33)};
        if (told) renamed.entries.EntriesChanged();
        const auto first = [&] {
            return FromIndexOrWalk(
                renamed.Count(), [&] { return filed.FirstAtOrAfter(renamed, Key(33), 0); },
                [&] { return renamed.FirstWalked(Key(33), 0); });
        };
        if (told) {
            EXPECT_EQ(first(), 7);
            EXPECT_EQ(filed.LastAtOrBefore(renamed, Key(7), renamed.Count()), -1);
        } else {
#ifndef NDEBUG
            EXPECT_THROW(first(), EKUnexpectedExecutionPoint);
#endif
        }
    }
}

TEST(NameTexts, RangesAndNamesReadAsTheModelComparesThem) {
    const char16_t text[] = u"abc";
    EXPECT_EQ(NameText(KScriptLexeme{{text, 0, 1, 1}, {text + 2, 0, 1, 3}}), u"ab");
    EXPECT_EQ(NameText(KScriptLexeme{{text + 2, 0, 1, 3}, {text, 0, 1, 1}}), u"");
    EXPECT_EQ(NameText(EmptyLexeme), u"");
    EXPECT_EQ(NameText(UString(u"abc")), u"abc");
    EXPECT_EQ(NameText(UString()), u"");
}

}  // namespace
