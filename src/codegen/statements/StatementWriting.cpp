// How the statement rules write code: every instruction is appended at the end of the assembly
// code, a forward jump is patched once its target is reached, and a jump that must reach an
// enclosing block's release code goes through that block's route list.
#include "codegen/statements/StatementWriting.h"

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/statements/StatementRules.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/Statements.h"
#include "vm/VmMemory.h"

namespace {
KBytecode &CodeOf(KScriptEngine *engine) { return engine->Codegen->Assembly.AssemblyCode; }
}  // namespace

int32_t Emit(KScriptEngine *engine, const KInstruction &instruction) {
    return AppendInstruction(CodeOf(engine), nullptr, instruction);
}

int32_t Emit(KScriptEngine *engine, KVMOp op) { return Emit(engine, KInstruction(op)); }

int32_t EmitRouted(KScriptEngine *engine, const KInstruction &instruction, KRtStackWind *routes) {
    if (routes == nullptr) throw EKUnexpectedExecutionPoint();
    return AppendInstruction(CodeOf(engine), routes, instruction, KWindRecord::Routed());
}

void PatchToHere(KScriptEngine *engine, int32_t position, uint32_t operand) {
    KBytecode &code = CodeOf(engine);
    if (position < 0 || uint64_t(position) + operand + 4 > uint64_t(code.End())) throw EKUnexpectedExecutionPoint();
    WriteI32(code.Block() + position + operand, code.End() - position);
}

void PatchAllToHere(KScriptEngine *engine, const KList<int32_t, int> &positions, uint32_t operand) {
    for (int32_t position : positions) PatchToHere(engine, position, operand);
}

int32_t ClosingFalseJump(KScriptEngine *engine) {
    const KBytecode &code = CodeOf(engine);
    const int32_t position = code.End() - int32_t(KVMOp_E_SLBoolDrf_FalseJump__Remove::OpLength);
    if (position < 0 || code.Block()[position] != VMOpByte(KVMOp::E_SLBoolDrf_FalseJump__Remove))
        throw EKUnexpectedExecutionPoint();
    return position;
}

void EmitExceptionClassTest(KScriptEngine *engine, KScriptClass *type) {
    Emit(engine, KInstruction(KVMOp::Push).Set(KVMOp_Push::Length, 4));
    // The operand names the class's first RTTI record by its link-target index until linking.
    const int32_t row = engine->Codegen->LinkTargets.Rttis.IndexOf(&type->Rttis[0]);
    const int32_t test = Emit(engine, KInstruction(KVMOp::Exception_Is).Set(KVMOp_Exception_Is::AssemblyOff, row));
    CodeOf(engine).AddPostLink(KBytecode::PostLinkClass, test);
}

void EmitThrowPrebuilt(KScriptEngine *engine, int objectOffset, KRtStackWind *routes) {
    // The objects area lies right before the code in the image and the object's reference is 4
    // bytes into it, behind its count: the operand is the distance from the instruction to the
    // reference. It is final only because code is appended and never inserted before it.
    const int32_t position = CodeOf(engine).End();
    const int64_t distance = int64_t(objectOffset) + 4 - engine->ObjsSize - position;
    if (distance < INT32_MIN || distance > INT32_MAX) throw EKUnexpectedExecutionPoint();
    const int32_t pushed =
        Emit(engine, KInstruction(KVMOp::AssemblyOff_Push).Set(KVMOp_AssemblyOff_Push::AssemblyOff, distance));
    if (pushed != position) throw EKUnexpectedExecutionPoint();
    EmitRouted(engine, KInstruction(KVMOp::E_Throw), routes);
}

void AnnouncePosition(KScriptEngine *engine, const KScriptLexeme &range) {
    engine->Codegen->AnnounceDebugPosition(CodeOf(engine).DebugPoints, range);
}

void AnnounceStep(KScriptEngine *engine, const char16_t *name) {
    if (engine->Codegen->OnDebugStepName == nullptr) return;
    engine->Codegen->AnnounceDebugStepName(CodeOf(engine).DebugPoints, UString(name), false);
}

KScriptLocalVars::KLocalVar &FirstLocalOf(KScriptObjBlock *block, KScriptObjRoutine *routine) {
    KScriptLocalVars &locals = routine != nullptr ? routine->Locals : *block->Locals;
    return locals.At(block->FirstLocal);
}

KScriptClass *VariableClass(const KScriptLocalVars::KLocalVar &variable) {
    auto *type = dynamic_cast<KScriptClass *>(variable.Type);
    if (type == nullptr) throw EKUnexpectedExecutionPoint();
    return type;
}
