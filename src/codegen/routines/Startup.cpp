#include "codegen/routines/Startup.h"

#include <cstdint>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/EntityTexts.h"
#include "model/Routine.h"
#include "vm/ImageFormat.h"

namespace {

// Removes every candidate the stub cannot call, walking the list from its end.
void FilterCandidates(KScriptEngine *engine) {
    KList<KScriptObjRoutine *, int> &candidates = engine->StartupCandidates;
    for (int i = candidates.Count() - 1; i >= 0; --i)
        if (!IsStartProcedure(engine, *candidates[i])) candidates.Delete(i);
}

// "'int Program.Startup(string)', 'int Other.Startup(string)'".
UString CandidatesText(const KList<KScriptObjRoutine *, int> &candidates) {
    UString text;
    for (int i = 0; i < candidates.Count(); ++i) {
        if (i > 0) text = text + u", ";
        text = text + u"'" + RoutineSignatureText(*candidates[i], true) + u"'";
    }
    return text;
}

// Call start; E_ExceptionJump to the unhandled-exception tail; NormalExit; the tail prints the
// pending exception, takes it onto the stack, releases it and ends the run with -1.
void AppendStub(KScriptEngine *engine, KScriptObjRoutine *start) {
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    KInstruction call(KVMOp::Call);
    call.Set(KVMOp_Call::AssemblyDelta, engine->Codegen->LinkTargets.Routines.IndexOf(start));
    code.AddPostLink(KBytecode::PostLinkRoutine, AppendInstruction(code, nullptr, call));
    const int32_t jump = code.End();
    AppendInstruction(code, nullptr,
                      KInstruction(KVMOp::E_ExceptionJump)
                          .Set(KVMOp_E_ExceptionJump::ExceptionJump, int32_t(kStartupRouteTarget) - jump));
    AppendInstruction(code, nullptr, KInstruction(KVMOp::NormalExit));
    if (code.End() != int32_t(kStartupRouteTarget)) throw EKUnexpectedExecutionPoint();
    for (KVMOp op : {KVMOp::PopupUnhandledException, KVMOp::Exception_PushHide, KVMOp::SL_SafeRefRemove_1,
                     KVMOp::DestructorTail_2, KVMOp::UnhandledExceptionExit})
        AppendInstruction(code, nullptr, KInstruction(op));
    if (code.End() != int32_t(kStartupStubSize)) throw EKUnexpectedExecutionPoint();
}

}  // namespace

bool IsStartProcedure(const KScriptEngine *engine, const KScriptObjRoutine &routine) {
    // A library method has no code for the stub's Call to reach.
    if (routine.NativeMarker != KScriptObjRoutine::NativeBody) return false;
    const int first = ImplicitParameterCount(routine);
    if (first >= routine.Count()) return false;
    // The machine passes the string itself; a ref or out parameter would be read as an address.
    const KScriptLocalVars::KLocalVar &parameter = routine.At(first);
    if (parameter.Type != engine->ClassString) return false;
    if (parameter.Modifier == KScriptLocalVars::ModifierRef || parameter.Modifier == KScriptLocalVars::ModifierOut)
        return false;
    // A function leaves its result in the 4-byte slot the run's exit code is read from.
    if (routine.ObjectKind != KindFunction) return true;
    const KScriptObj *result = routine.At(0).Type;
    return result == engine->ClassInt || result == engine->ClassBool;
}

void BuildStartup(KScriptEngine *engine) {
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    if (code.End() != 0) throw EKUnexpectedExecutionPoint();
    engine->Codegen->AnnounceDebugStepName(code.DebugPoints, UString(u"/* Bytecode startup point */"), false);
    FilterCandidates(engine);
    const KList<KScriptObjRoutine *, int> &candidates = engine->StartupCandidates;
    // Both stand at the end of the sources: no declaration is to blame.
    const KSourcePosition &at = engine->SourcesEnd;
    if (candidates.Count() == 0)
        engine->Diagnostics->ReportErrorAtPosition(InternationalMessage(MessageNoStartPoint), at);
    if (candidates.Count() > 1)
        engine->Diagnostics->ReportErrorAtPosition(
            InternationalMessage(MessageSeveralStartPoints, CandidatesText(candidates)), at);
    AppendStub(engine, candidates[0]);
}
