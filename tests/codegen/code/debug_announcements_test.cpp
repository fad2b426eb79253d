#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "support/UText.h"

namespace {
struct Announcements : ::testing::Test {
    KScriptEngine engine;
    KBytecode code;

    std::vector<std::u16string> PendingLines() const {
        std::vector<std::u16string> lines;
        for (const UString &line : engine.DebugShared.Deferred.Lines) lines.push_back(Text(line));
        return lines;
    }
};

KScriptLexeme RangeAtLine(int line) { return {{nullptr, 0, line, 1}, {nullptr, 0, line, 5}}; }
}  // namespace

TEST_F(Announcements, AnUnpinnedStepNameIsReplacedByTheNext) {
    engine.InstallDebugHooks(true);
    engine.AnnounceDebugStepName(code.DebugPoints, UString(u"first"), false);
    engine.AnnounceDebugStepName(code.DebugPoints, UString(u"second"), false);
    EXPECT_EQ(code.DebugPoints.Pending, &engine.DebugShared);
    EXPECT_EQ(PendingLines(), (std::vector<std::u16string>{u"second"}));
}

TEST_F(Announcements, APinnedStepNameStays) {
    engine.InstallDebugHooks(true);
    engine.AnnounceDebugStepName(code.DebugPoints, UString(u"first"), true);
    engine.AnnounceDebugStepName(code.DebugPoints, UString(u"second"), false);
    engine.AnnounceDebugStepName(code.DebugPoints, UString(u"third"), false);
    EXPECT_EQ(PendingLines(), (std::vector<std::u16string>{u"first", u"third"}));
}

TEST_F(Announcements, TheLastPositionWins) {
    engine.InstallDebugHooks(true);
    engine.AnnounceDebugPosition(code.DebugPoints, RangeAtLine(3));
    engine.AnnounceDebugPosition(code.DebugPoints, RangeAtLine(7));
    EXPECT_EQ(code.DebugPoints.Pending, &engine.DebugShared);
    EXPECT_EQ(engine.DebugShared.Deferred.Begin.Line, 7);
    EXPECT_EQ(engine.DebugShared.Deferred.End.Column, 5);
}

TEST_F(Announcements, NothingIsPendingWithoutTheHooks) {
    engine.InstallDebugHooks(true);
    engine.InstallDebugHooks(false);
    engine.AnnounceDebugPosition(code.DebugPoints, RangeAtLine(3));
    engine.AnnounceDebugStepName(code.DebugPoints, UString(u"step"), true);
    EXPECT_EQ(code.DebugPoints.Pending, nullptr);
    EXPECT_EQ(engine.DebugShared.Deferred.Begin.Source, -1);
    EXPECT_TRUE(PendingLines().empty());
}
