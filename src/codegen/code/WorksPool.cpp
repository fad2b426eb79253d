#include "codegen/code/WorksPool.h"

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

void KBuildingWorksPool::ReleaseWorks(KList<KBuildParsingWork *, int> &group) {
    for (KBuildParsingWork *work : group) ReleaseWork(work);
    group.SetCount(0);
}
