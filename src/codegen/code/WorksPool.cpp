#include "codegen/code/WorksPool.h"

#include <unordered_set>

#include "core/Kexceptions.h"

void KBuildParsingWork::Reset(bool subWorks) noexcept {
    if (subWorks) SubWorks.SetCount(0);
    CurrentItem = nullptr;
    EndItem = nullptr;
    ArgumentModifier = -1;
    if (Code) Code->Reset();
    if (Routes) Routes->Clear();
    Operators.SetCount(0);
    Operands.SetCount(0);
}

KBuildParsingWork *KBuildingWorksPool::TakeWork() {
    const int next = top + 1;
    if (next == works.Count()) {
        auto made = std::make_unique<KBuildParsingWork>();
        works.Add(made.get());
        made.release();
    }
    KBuildParsingWork *work = works[next];
    if (!work->Code) work->Code = std::make_unique<KBytecode>();
    if (!work->Routes) work->Routes = std::make_unique<KRtStackWind>();
    top = next;
    return work;
}

void KBuildingWorksPool::ReleaseAll() noexcept {
    for (int index = 0; index <= top; ++index) works.Items()[index]->Reset(true);
    top = -1;
}

void KBuildingWorksPool::ReleaseWork(KBuildParsingWork *work) {
    int index = top;
    while (index >= 0 && works.Items()[index] != work) --index;
    if (index < 0) throw EKUnexpectedExecutionPoint();
    // A released work keeps no sub-works: pointers into the pool would outlive their use.
    work->Reset(true);
    KBuildParsingWork **items = works.Items();
    for (int k = index; k < top; ++k) items[k] = items[k + 1];
    items[top] = work;
    --top;
}

// Releasing the works of a large group one by one would search and shift the works in use once
// for each of them; one pass leaves the same order: the works still in use in their order, then
// the group from its last work to its first, then the works that were free before.
bool KBuildingWorksPool::ReleaseTogether(const KList<KBuildParsingWork *, int> &group) {
    std::unordered_set<const KBuildParsingWork *> inGroup;
    for (int i = 0; i < group.Count(); ++i)
        if (!inGroup.insert(group[i]).second) return false;
    KBuildParsingWork **items = works.Items();
    int found = 0;
    for (int index = 0; index <= top; ++index) found += int(inGroup.count(items[index]));
    if (found != group.Count()) return false;  // a work not in use: the release one by one reports it
    int kept = 0;
    for (int index = 0; index <= top; ++index)
        if (inGroup.count(items[index]) == 0) items[kept++] = items[index];
    for (int i = 0; i < group.Count(); ++i) {
        KBuildParsingWork *work = group[group.Count() - 1 - i];
        work->Reset(true);
        items[kept + i] = work;
    }
    top = kept - 1;
    return true;
}

void KBuildingWorksPool::ReleaseWorks(KList<KBuildParsingWork *, int> &group) {
    if (group.Count() < ReleasedOneByOneBelow || !ReleaseTogether(group))
        for (KBuildParsingWork *work : group) ReleaseWork(work);
    group.SetCount(0);
}
