// The announcement hooks of the debug points: they leave a source range or comment lines pending in
// code generation's shared record until the code buffer records its next debug point.
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"

void KCodegenState::InstallDebugHooks(bool writeDebug) noexcept {
    OnDebugPosition = writeDebug ? &KBytecode::KDebugPoints::SetDebugPosition : nullptr;
    OnDebugStepName = writeDebug ? &KBytecode::KDebugPoints::SetDebugStepName : nullptr;
}

void KBytecode::KDebugPoints::SetDebugPosition(KCodegenState *codegen, const KScriptLexeme &lexeme) {
    KShared &shared = codegen->DebugShared;
    Pending = &shared;
    static_cast<KScriptLexeme &>(shared.Deferred) = lexeme;
}

void KBytecode::KDebugPoints::SetDebugStepName(KCodegenState *codegen, UString text, bool pin) {
    KShared &shared = codegen->DebugShared;
    Pending = &shared;
    KShared::KDeferred &deferred = shared.Deferred;
    if (deferred.Lines.Count() > 0 && !deferred.Pinned) deferred.Lines.Decrease();
    deferred.Lines.Add(static_cast<UString &&>(text));
    deferred.Pinned = pin;
}
