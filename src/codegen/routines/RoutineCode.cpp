/*
 * Appends instructions to the program's routine code and, where an operand names a routine or an
 * RTTI row, notes the position for linking.
 */
#include "codegen/routines/RoutineCode.h"

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"

int32_t ThisFrameOffset(const KScriptObjRoutine &routine) {
    const int count = routine.Count();
    // With parameters result, this, x the index is 1; with this, x it is 0. An empty list also
    // gives 0, which the bounds test below rejects before `At` is reached.
    int index = count > 0 && routine.At(0).Modifier == KScriptLocalVars::ModifierResult ? 1 : 0;
    if (index >= count || routine.At(index).Modifier != KScriptLocalVars::ModifierThis)
        throw EKUnexpectedExecutionPoint();
    return routine.At(index).FrameOffset;
}

int32_t EmitCode(KScriptEngine *engine, const KInstruction &instruction) {
    return AppendInstruction(engine->Codegen->Assembly.AssemblyCode, nullptr, instruction);
}

int32_t EmitRttiReference(KScriptEngine *engine, KInstruction instruction, KScriptClass::KRtti &record) {
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    // The operand holds only a link index at this point, so the position must also enter the
    // post-link list, or the index would stay in the code as if it were final.
    instruction.Set(4, engine->Codegen->LinkTargets.Rttis.IndexOf(&record));
    const int32_t position = AppendInstruction(code, nullptr, instruction);
    code.AddPostLink(KBytecode::PostLinkClass, position);
    return position;
}

int32_t EmitCall(KScriptEngine *engine, KBytecode &code, KRtStackWind *routes, KScriptObjRoutine *routine) {
    KInstruction call(KVMOp::Call);
    call.Set(KVMOp_Call::AssemblyDelta, engine->Codegen->LinkTargets.Routines.IndexOf(routine));
    const int32_t position = AppendInstruction(code, routes, call);
    code.AddPostLink(KBytecode::PostLinkRoutine, position);
    return position;
}

void AnnounceRoutineStep(KScriptEngine *engine, const char16_t *text) {
    engine->Codegen->AnnounceDebugStepName(engine->Codegen->Assembly.AssemblyCode.DebugPoints, UString(text), false);
}
