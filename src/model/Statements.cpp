#include "model/Statements.h"

#include "model/Routine.h"

KScriptObjBlock::KScriptObjBlock(int kind, const KScriptLexeme &range, KScriptContext *scope,
                                 KScriptObjRoutine &routine)
    : KScriptContext(kind, range, scope), Locals(&routine.Locals), BlockNumber(routine.NextBlockNumber++) {}

void KScriptObjBlock::AddChild(KScriptObj *child) { Statements.Add(child); }

namespace {
// Deletes a chain linked through `link` without recursion, from its last link to its first (the
// order in which deleting each link's successor first would go), however long the chain is.
template <class T> void DeleteChain(std::unique_ptr<T> &first, std::unique_ptr<T> T::*link) noexcept {
    T *reversed = nullptr;  // the links taken so far, each pointing back to its predecessor
    for (T *node = first.release(); node != nullptr;) {
        T *next = (node->*link).release();
        (node->*link).reset(reversed);
        reversed = node;
        node = next;
    }
    while (reversed != nullptr) {
        T *previous = (reversed->*link).release();
        delete reversed;
        reversed = previous;
    }
}
}  // namespace

KScriptObjTry::~KScriptObjTry() {
    Finally.reset();
    DeleteChain(FirstHandler, &KScriptObjException::NextHandler);
}

KScriptObjException::~KScriptObjException() { DeleteChain(NextHandler, &KScriptObjException::NextHandler); }

KScriptObjIf::~KScriptObjIf() {
    ElsePart.reset();
    DeleteChain(NextCondition, &KScriptObjIf::NextCondition);
}
