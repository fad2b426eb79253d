// The announcement hooks of the debug points: they leave a source range or comment lines pending in
// the engine's shared record until the code buffer records its next debug point.
#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"

void KBytecode::KDebugPoints::SetDebugPosition(KScriptEngine *engine, const KScriptLexeme &lexeme) {
    KShared &shared = engine->DebugShared;
    Pending = &shared;
    static_cast<KScriptLexeme &>(shared.Deferred) = lexeme;
}

void KBytecode::KDebugPoints::SetDebugStepName(KScriptEngine *engine, UString text, bool pin) {
    KShared &shared = engine->DebugShared;
    Pending = &shared;
    KShared::KDeferred &deferred = shared.Deferred;
    if (deferred.Lines.Count() > 0 && !deferred.Pinned) deferred.Lines.Decrease();
    deferred.Lines.Add(static_cast<UString &&>(text));
    deferred.Pinned = pin;
}
