#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/WorksPool.h"
#include "core/Kexceptions.h"
#include "support/CodegenEngine.h"

namespace {

using Works = std::vector<KBuildParsingWork *>;

Works Entries(const KBuildingWorksPool &pool) {
    Works works;
    for (int index = 0; index < pool.Count(); ++index) works.push_back(pool.At(index));
    return works;
}

// Gives a work something of everything a compile leaves in it.
void Use(KBuildParsingWork *work, KBytecode::KDebugPoints::KShared *pending = nullptr) {
    work->Operators.Add({});
    work->Operands.Add({});
    work->ArgumentModifier = 37;
    AppendInstruction(*work->Code, work->Routes.get(), KInstruction(KVMOp::PushInt), KWindRecord::StackChange(4));
    work->Code->AddPostLink(KBytecode::PostLinkRoutine, 0);
    work->Code->DebugPoints.Add({});
    work->Code->DebugPoints.Pending = pending;
}

void ExpectReleased(const KBuildParsingWork *work) {
    EXPECT_EQ(work->Operators.Count(), 0);
    EXPECT_EQ(work->Operands.Count(), 0);
    EXPECT_EQ(work->SubWorks.Count(), 0);
    EXPECT_EQ(work->ArgumentModifier, -1);
    EXPECT_EQ(work->CurrentItem, nullptr);
    EXPECT_EQ(work->Code->End(), 0);
    EXPECT_EQ(work->Code->PostLinks[KBytecode::PostLinkRoutine].Count(), 0);
    EXPECT_EQ(work->Code->DebugPoints.Count(), 0);
    EXPECT_EQ(work->Code->DebugPoints.Pending, nullptr);
    EXPECT_EQ(work->Routes->Count(), 0);
}

TEST(WorksPoolTest, ReleasedWorksComeBackEmptyWithTheirBlocks) {
    KEngineWithCodegen engine;  // the pool is the engine's
    KBuildingWorksPool &pool = engine.Codegen->WorksPool;
    EXPECT_EQ(pool.Top(), -1);
    KBuildParsingWork *first = pool.TakeWork();
    KBuildParsingWork *second = pool.TakeWork();
    EXPECT_NE(first, second);
    Use(first, &engine.Codegen->DebugShared);
    Use(second);
    first->SubWorks.Add(second);
    const uint8_t *block = first->Code->Block();
    const uint32_t capacity = first->Code->Capacity();
    pool.ReleaseAll();
    EXPECT_EQ(pool.Top(), -1);
    EXPECT_EQ(pool.TakeWork(), first);
    ExpectReleased(first);
    EXPECT_EQ(first->Code->Block(), block);
    EXPECT_EQ(first->Code->Capacity(), capacity);

    // A work whose buffer and route list were handed over gets new ones.
    first->Code.reset();
    first->Routes.reset();
    pool.ReleaseAll();
    EXPECT_EQ(pool.TakeWork(), first);
    ASSERT_NE(first->Code, nullptr);
    ASSERT_NE(first->Routes, nullptr);
    EXPECT_EQ(pool.TakeWork(), second);
    EXPECT_EQ(pool.Count(), 2);
}

TEST(WorksPoolTest, ReleasedGroupsGoBehindTheWorksStillInUse) {
    KBuildingWorksPool pool;
    Works w;
    for (int k = 0; k < 5; ++k) w.push_back(pool.TakeWork());  // W0 .. W4 (the group is W2, W3)
    KList<KBuildParsingWork *, int> group;
    group.Add(w[2]);
    group.Add(w[3]);
    Use(w[2]);
    pool.ReleaseWorks(group);
    EXPECT_EQ(pool.Top(), 2);
    EXPECT_EQ(Entries(pool), (Works{w[0], w[1], w[4], w[3], w[2]}));
    EXPECT_EQ(group.Count(), 0);
    ExpectReleased(w[2]);

    pool.ReleaseWorks(group);  // an empty group changes nothing
    EXPECT_EQ(pool.Top(), 2);

    // One work released from the middle: [W0, R, A] -> [W0, A, R]; the next take returns R.
    KBuildingWorksPool small;
    KBuildParsingWork *w0 = small.TakeWork(), *r = small.TakeWork(), *a = small.TakeWork();
    Use(r);
    small.ReleaseWork(r);
    EXPECT_EQ(small.Top(), 1);
    EXPECT_EQ(Entries(small), (Works{w0, a, r}));
    EXPECT_EQ(small.TakeWork(), r);
    ExpectReleased(r);
    small.ReleaseAll();
    EXPECT_THROW(small.ReleaseWork(r), EKUnexpectedExecutionPoint);
}

// A large group is released in one pass, and leaves the order the release one by one leaves.
TEST(WorksPoolTest, ALargeGroupLeavesTheOrderOfTheReleaseOneByOne) {
    KBuildingWorksPool together, oneByOne;
    Works a, b;
    for (int k = 0; k < 60; ++k) {
        a.push_back(together.TakeWork());
        b.push_back(oneByOne.TakeWork());
    }
    together.ReleaseWork(a[59]);  // a free work behind the works in use
    oneByOne.ReleaseWork(b[59]);
    KList<KBuildParsingWork *, int> group;
    for (int k = 50; k > 3; k -= 2) group.Add(a[size_t(k)]);  // 24 works, not in pool order
    Use(a[50]);
    together.ReleaseWorks(group);
    for (int k = 50; k > 3; k -= 2) oneByOne.ReleaseWork(b[size_t(k)]);
    EXPECT_EQ(group.Count(), 0);
    ExpectReleased(a[50]);
    ASSERT_EQ(together.Top(), oneByOne.Top());
    for (int k = 0; k < together.Count(); ++k) {
        const auto at = [](const Works &works, KBuildParsingWork *work) {
            return std::find(works.begin(), works.end(), work) - works.begin();
        };
        EXPECT_EQ(at(a, together.At(k)), at(b, oneByOne.At(k))) << k;
    }

    // A group with a work not in use is refused as the release one by one refuses it.
    for (int k = 0; k < 20; ++k) group.Add(a[size_t(k)]);
    group.Add(a[50]);
    EXPECT_THROW(together.ReleaseWorks(group), EKUnexpectedExecutionPoint);
}

}  // namespace
