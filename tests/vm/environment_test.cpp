// The machine state: the stack's fixed capacity, its guard, and ReserveStack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RunHarness.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "support/UText.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/ImageFormat.h"

namespace {

class Environment : public FreshCageTest {};

// Reserves n bytes and returns the error text, or "" when the reservation succeeded.
std::u16string Reserve(KScriptEnvironment &env, uint32_t n) {
    // Only KRuntimeError is turned into text. Another exception type leaves the helper and fails
    // the test.
    try {
        ReserveStack(env, n);
        return u"";
    } catch (const KRuntimeError &e) {
        return Text(e.Message());
    }
}

// The English wording; setting MessageLanguage to 0 selects the Russian text checked further down.
constexpr char16_t kExhausted[] = u"Stack is exhausted, it is necessary to increase";

TEST_F(Environment, StackLivesInTheCageWithItsGuardAfterTheLastUsableByte) {
    KScriptEnvironment env;
    const KScriptEnvironment::KStack &stack = env.Stack;
    EXPECT_EQ(stack.Capacity(), kStackCapacity);
    EXPECT_EQ(stack.Used(), 0u);
    EXPECT_EQ(stack.Buffer(), KCage::Host(stack.BufferAddr()));
    EXPECT_GE(stack.BufferAddr(), kCageNullGuardSize);
    // The sum is formed in 64 bits so that it can't wrap, and the extra 4 are the guard bytes.
    EXPECT_LT(uint64_t{stack.BufferAddr()} + stack.Capacity() + 4, uint64_t{kCageWindowEnd});
    const uint8_t guard[] = {0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(0, std::memcmp(stack.Buffer() + kStackCapacity, guard, 4));
    // BPWord must point at the environment's own BP and not at a copy.
    EXPECT_EQ(stack.BPWord(), &env.BP);
    EXPECT_EQ(env.BP, 0u);
    EXPECT_EQ(env.PendingException, 0u);
}

TEST_F(Environment, ReserveStackKeepsToTheCapacity) {
    struct Case {
        const char *Name;
        uint32_t First, Second;  // two reservations in a row
        uint32_t UsedAfter;      // used after both
        bool SecondFails;
    };
    constexpr uint32_t all = kStackCapacity;
    // Added to the 8 bytes in use, the last two sizes give 7 and 0 in 32 bits, so a check on the
    // wrapped sum would accept them. A refused reservation must leave the used count as it was.
    const Case cases[] = {
        {"the whole capacity at once, then one more", all, 1, all, true},
        {"zero changes nothing", 0, 0, 0, false},
        {"the result slot and argument, then the rest", 8, all - 8, all, false},
        {"the result slot and argument, then one past the rest", 8, all - 7, 8, true},
        {"a size that wraps in 32 bits", 8, 0xFFFFFFFFu, 8, true},
        {"a size that wraps to exactly the used bytes", 8, 0xFFFFFFF8u, 8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new environment per case starts with an empty stack.
        KScriptEnvironment env;
        EXPECT_EQ(Reserve(env, c.First), u"");
        EXPECT_EQ(Reserve(env, c.Second), c.SecondFails ? kExhausted : u"");
        EXPECT_EQ(env.Stack.Used(), c.UsedAfter);
        EXPECT_EQ(env.Stack.SP(), env.Stack.Buffer() + c.UsedAfter);
    }
}

TEST_F(Environment, ExhaustedStackSpeaksTheMessageLanguage) {
    MessageLanguage = 0;
    KScriptEnvironment env;
    EXPECT_EQ(Reserve(env, kStackCapacity + 1), u"Стэк исчерпан, необходимо его увеличение");
}

// The environment is created with new so that its destructor runs between the start and the end of
// the capture.
std::string DestroyAndCapture(bool overwriteGuard) {
    auto *env = new KScriptEnvironment;
    // This clears the third of the four guard bytes; one damaged byte inside the guard must be
    // enough for a report.
    if (overwriteGuard) env->Stack.Buffer()[env->Stack.Capacity() + 2] = 0;
    testing::internal::CaptureStdout();
    delete env;
    return testing::internal::GetCapturedStdout();
}

// The second call shows that an intact guard prints nothing.
TEST_F(Environment, OverwrittenGuardIsReportedWhenTheEnvironmentGoes) {
    EXPECT_EQ(DestroyAndCapture(true), "Stack is corrupted\n");
    EXPECT_EQ(DestroyAndCapture(false), "");
}

}  // namespace
