/*
 * Checks what a step name or source position leaves pending before an instruction is written. The
 * tests announce through the engine's codegen state into the points of a bare code buffer, then
 * read the deferred record that the state shares with it. No instruction is appended here, so
 * nothing consumes that record and it can be inspected directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "support/CodegenEngine.h"
#include "support/UText.h"

namespace {
struct Announcements : ::testing::Test {
    KEngineWithCodegen engine;
    KBytecode code;

    std::vector<std::u16string> PendingLines() const {
        std::vector<std::u16string> lines;
        for (const UString &line : engine.Codegen->DebugShared.Deferred.Lines) lines.push_back(Text(line));
        return lines;
    }
};

// Both ends carry a null text pointer, so only the line and the columns 1 and 5 tell ranges apart.
KScriptLexeme RangeAtLine(int line) { return {{nullptr, 0, line, 1}, {nullptr, 0, line, 5}}; }
}  // namespace

TEST_F(Announcements, AnUnpinnedStepNameIsReplacedByTheNext) {
    engine.Codegen->InstallDebugHooks(true);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"first"), false);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"second"), false);
    EXPECT_EQ(code.DebugPoints.Pending, &engine.Codegen->DebugShared);
    EXPECT_EQ(PendingLines(), (std::vector<std::u16string>{u"second"}));
}

TEST_F(Announcements, APinnedStepNameStays) {
    engine.Codegen->InstallDebugHooks(true);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"first"), true);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"second"), false);
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"third"), false);
    // "second" goes behind the pinned "first". Being unpinned itself, it is then replaced by
    // "third", which leaves two lines.
    EXPECT_EQ(PendingLines(), (std::vector<std::u16string>{u"first", u"third"}));
}

TEST_F(Announcements, TheLastPositionWins) {
    engine.Codegen->InstallDebugHooks(true);
    engine.Codegen->AnnounceDebugPosition(code.DebugPoints, RangeAtLine(3));
    engine.Codegen->AnnounceDebugPosition(code.DebugPoints, RangeAtLine(7));
    EXPECT_EQ(code.DebugPoints.Pending, &engine.Codegen->DebugShared);
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.Begin.Line, 7);
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.End.Column, 5);
}

TEST_F(Announcements, NothingIsPendingWithoutTheHooks) {
    engine.Codegen->InstallDebugHooks(true);
    // Installing and then removing the hooks covers the switch back, after which even a pinned
    // name must leave no trace.
    engine.Codegen->InstallDebugHooks(false);
    engine.Codegen->AnnounceDebugPosition(code.DebugPoints, RangeAtLine(3));
    engine.Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"step"), true);
    EXPECT_EQ(code.DebugPoints.Pending, nullptr);
    // A Source of -1 marks a range without a position.
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.Begin.Source, -1);
    EXPECT_TRUE(PendingLines().empty());
}
