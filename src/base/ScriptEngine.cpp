#include "base/ScriptEngine.h"

#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"

KScriptEngine::KScriptEngine() : ExpressionEngine(std::make_unique<KExpressionEngine>(&Assembly.ObjsSize)) {}

KScriptEngine::~KScriptEngine() = default;

void KScriptEngine::InstallDebugHooks(bool writeDebug) noexcept {
    OnDebugPosition = writeDebug ? &KBytecode::KDebugPoints::SetDebugPosition : nullptr;
    OnDebugStepName = writeDebug ? &KBytecode::KDebugPoints::SetDebugStepName : nullptr;
}
