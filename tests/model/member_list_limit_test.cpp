// The member lists a class counts in 16 bits take their parents' entries only while they stay
// within 65,535: the first parent whose entries would carry one past that is reported with message
// 90 at its parent row, before anything changes; parents that fill a list exactly are no error.
#include <functional>

#include "HierarchyFixture.h"
#include "model/MemberIndex.h"

namespace {

using C = KScriptClass;

class MemberListLimitTest : public HierarchyTest {
protected:
    // The stored error of the check, or "" without one.
    std::u16string Check(C *type) {
        messages.Clear();
        try {
            CheckInheritedMemberRoom(*type, messages);
        } catch (const KScriptParseError &) {
            EXPECT_EQ(messages.Count(), 1);
            return Text(messages[0].Text);
        }
        EXPECT_EQ(messages.Count(), 0);
        return u"";
    }
};

// One 16-bit list: its entry count, and a fill that makes a class hand `n` entries to its heirs.
struct KFilledList {
    const char *name;
    std::function<int(C &)> count;
    std::function<void(C &, int)> fill;
};

TEST_F(MemberListLimitTest, TheParentThatPassesTheLimitIsReportedAtItsRow) {
    const KFilledList lists[] = {
        {"events", [](C &type) { return int(type.Events.Count()); }, [](C &type, int n) { type.Events.SetCount(n); }},
        {"enums", [](C &type) { return int(type.Enums.Count()); }, [](C &type, int n) { type.Enums.SetCount(n); }},
        {"routines", [](C &type) { return int(type.Routines.Count()); },
         [](C &type, int n) { type.Routines.SetCount(n); }},
        {"static routines", [](C &type) { return int(type.StaticRoutines.Count()); },
         [](C &type, int n) { type.StaticRoutines.SetCount(n); }},
        // The destructor's slot is not handed down.
        {"virtual routines", [](C &type) { return int(type.Rttis[0].VirtualRoutines.Count()); },
         [](C &type, int n) { type.Rttis[0].VirtualRoutines.SetCount(1 + n); }},
    };
    for (const KFilledList &list : lists) {
        C *small = Class(u"Small");
        list.fill(*small, 1);
        C *exact = Class(u"Exact");
        C *full = Class(u"Full");
        list.fill(*full, 65535 - 1 - list.count(*exact));
        SetParents(exact, {small, full});
        EXPECT_EQ(Check(exact), u"") << list.name;

        C *over = Class(u"Over");
        C *overfull = Class(u"Overfull");
        list.fill(*overfull, 65535 - list.count(*over));
        SetParents(over, {overfull, small, full});
        over->Rttis[1].Position = Lex(u"Small", 4);
        const int own = list.count(*over);
        EXPECT_EQ(Check(over), u"Class 'Over' has more than 65,535 members") << list.name;
        EXPECT_EQ(messages[0].Lexeme.Begin.Line, 4) << list.name;
        EXPECT_EQ(list.count(*over), own) << list.name;
    }
}

}  // namespace
