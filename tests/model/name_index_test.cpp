// The name index: for every name and every position it answers the first entry at or after it and
// the last at or before it exactly as the walks over its list do, while the list grows, holds
// entries without a name yet, shrinks, and once its owner tells it of any other change; a change
// that is not told stops a debug build at the next lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "model/NameIndex.h"
#include "model/NameText.h"

namespace {

// A list whose entries bear a few names each; an entry without any has no name yet.
struct KTestList {
    std::vector<std::vector<std::u16string>> entries;

    int Count() const { return int(entries.size()); }
    template <class Visit> bool NamesOf(int position, Visit visit) const {
        const std::vector<std::u16string> &names = entries[size_t(position)];
        for (const std::u16string &name : names) visit(std::u16string_view(name));
        return !names.empty();
    }
    bool Bears(int position, const std::u16string &name) const {
        for (const std::u16string &borne : entries[size_t(position)])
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
                ASSERT_EQ(index.FirstAtOrAfter(list, name, position), list.FirstWalked(name, position))
                    << position;
                ASSERT_EQ(index.LastAtOrBefore(list, name, position), list.LastWalked(name, position))
                    << position;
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
            list.entries.push_back({Key(i % 37)});
            if (i % 5 == 0) list.entries.back().push_back(Key((i + 11) % 39));
        }
        ExpectWalks("grown");
    }
    EXPECT_EQ(index.Covered(), 450);

    // An entry without a name yet ends what is filed; the entries after it are walked until it
    // gets its name.
    list.entries.push_back({});
    list.entries.push_back({Key(38)});
    ExpectWalks("an entry without a name");
    EXPECT_EQ(index.Covered(), 450);
    list.entries[450] = {Key(3), Key(3)};
    ExpectWalks("the entry named");
    EXPECT_EQ(index.Covered(), 452);

    // A shorter list is filed afresh.
    list.entries.resize(40);
    ExpectWalks("shrunk");
    EXPECT_EQ(index.Covered(), 40);
}

TEST_F(NameIndexTest, AChangeOtherThanAnAppendIsToldByTheListsOwner) {
    for (int i = 0; i < 100; ++i) list.entries.push_back({Key(i % 30)});
    ExpectWalks("filed");
    list.entries[7] = {Key(33)};
    list.entries.insert(list.entries.begin() + 20, {Key(34), Key(7)});
    index.Forget();
    ExpectWalks("an entry renamed and one inserted, told");
    const uint64_t filings = index.Filings();
    ExpectWalks("asked again");
    EXPECT_EQ(index.Filings(), filings);  // nothing filed twice without a change
}

// A list that shrinks and grows again past what its index covered, between two lookups: the names at
// the freed places are found once the owner tells the index, and a debug build stops at the first
// lookup when it does not.
TEST_F(NameIndexTest, AListThatShrinksAndGrowsAgainPastItsFiledEntriesIsFoundOnceTold) {
    struct Case {
        int filed, removed, added;
    } cases[] = {{20, 5, 8}, {40, 10, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filed);
        for (bool told : {true, false}) {
            KTestList shrinking;
            KNameIndex filed;
            for (int i = 0; i < c.filed; ++i) shrinking.entries.push_back({Key(i)});
            EXPECT_EQ(filed.FirstAtOrAfter(shrinking, Key(0), 0), 0);
            shrinking.entries.resize(size_t(c.filed - c.removed));
            for (int i = 0; i < c.added; ++i) shrinking.entries.push_back({u"new" + Key(i)});
            if (told) filed.Forget();
            const int at = c.filed - c.removed;
            const auto first = [&] {
                return FromIndexOrWalk(
                    shrinking.Count(), [&] { return filed.FirstAtOrAfter(shrinking, u"new" + Key(0), 0); },
                    [&] { return shrinking.FirstWalked(u"new" + Key(0), 0); });
            };
            if (told) {
                EXPECT_EQ(first(), at);
                EXPECT_EQ(filed.LastAtOrBefore(shrinking, u"new" + Key(0), shrinking.Count()), at);
            } else {
#ifndef NDEBUG
                EXPECT_THROW(first(), EKUnexpectedExecutionPoint);
#endif
            }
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
