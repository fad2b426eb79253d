// The first-position index: it answers the first entry of each key, as a walk from the start of its
// list would, whatever the hashes (even all equal), while the list grows and after it shrank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FirstPositionIndex.h"
#include "model/NameText.h"

namespace {

// A list of keys and its index, with a hash that may send every key to one slot.
class FirstPositionIndexTest : public ::testing::TestWithParam<bool> {
protected:
    size_t HashOf(const std::u16string &key) const { return GetParam() ? 42 : NameTextHash(key); }
    void Follow() {
        index.Follow(
            int(keys.size()), [&](int position) { return HashOf(keys[size_t(position)]); },
            [&](int filed, int position) { return keys[size_t(filed)] == keys[size_t(position)]; });
    }
    int Find(const std::u16string &key) {
        Follow();
        return index.Find(HashOf(key), [&](int position) { return keys[size_t(position)] == key; });
    }
    // The walk the index stands for.
    int Walk(const std::u16string &key) const {
        for (size_t position = 0; position < keys.size(); ++position)
            if (keys[position] == key) return int(position);
        return -1;
    }
    static std::u16string Key(int i) {
        return u"k" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'a' + i / 26);
    }

    std::vector<std::u16string> keys;
    KFirstPositionIndex index;
};

TEST_P(FirstPositionIndexTest, AnswersTheFirstEntryOfEachKeyAsTheListGrowsAndShrinks) {
    EXPECT_EQ(Find(u"none"), -1);  // nothing filed
    // 37 keys repeated, in three rounds of growth: every key keeps its first position.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) keys.push_back(Key(i % 37));
        for (int i = 0; i < 40; ++i) EXPECT_EQ(Find(Key(i)), Walk(Key(i))) << i;
    }
    EXPECT_EQ(Find(Key(5)), 5);
    EXPECT_EQ(Find(Key(37)), -1);

    // A shorter list (another list's entries now) is filed afresh.
    keys = {Key(9), Key(8), Key(9)};
    EXPECT_EQ(Find(Key(9)), 0);
    EXPECT_EQ(Find(Key(8)), 1);
    EXPECT_EQ(Find(Key(5)), -1);
    index.Clear();
    EXPECT_EQ(Find(Key(8)), 1);
}

INSTANTIATE_TEST_SUITE_P(Model, FirstPositionIndexTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("OneHashForAll") : std::string("TextHashes");
                         });

TEST(FirstPositionIndexTexts, RangesAndNamesReadAsTheModelComparesThem) {
    const char16_t text[] = u"abc";
    EXPECT_EQ(NameText(KScriptLexeme{{text, 0, 1, 1}, {text + 2, 0, 1, 3}}), u"ab");
    EXPECT_EQ(NameText(KScriptLexeme{{text + 2, 0, 1, 3}, {text, 0, 1, 1}}), u"");
    EXPECT_EQ(NameText(EmptyLexeme), u"");
    EXPECT_EQ(NameText(UString(u"abc")), u"abc");
    EXPECT_EQ(NameText(UString()), u"");
    // A holder changes the hash of a name.
    int a = 0, b = 0;
    EXPECT_NE(KFirstPositionIndex::HashText(u"x", &a), KFirstPositionIndex::HashText(u"x", &b));
}

}  // namespace
