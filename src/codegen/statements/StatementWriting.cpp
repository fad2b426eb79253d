// How the statement rules write code: appended instructions, patched jumps, routed jumps, and the
// named sequences a statement's code is written with.
#include "codegen/statements/StatementWriting.h"

#include <iterator>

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

// Every helper below appends to and patches this one code object, so a position returned by one of
// them stays valid as an argument for another.
KBytecode &CodeOf(KScriptEngine *engine) { return engine->Codegen->Assembly.AssemblyCode; }

// Byte offset of the 32-bit jump target of `op` (its Code operand); an instruction without one, or
// with a 16-bit one, throws EKUnexpectedExecutionPoint.
uint32_t JumpOperandAt(KVMOp op) {
    // The operand's offset comes from the opcode table, so PatchToHere serves jumps of different
    // layouts without knowing each one.
    const KVMOpInfo &info = VMOpInfo(op);
    for (int i = 0; i < info.OperandCount; ++i) {
        const KVMOperandInfo &operand = info.Operands[i];
        if (operand.Kind == KVMOperandKind::Code && operand.Type == KVMOperandType::I32) return operand.Offset;
    }
    throw EKUnexpectedExecutionPoint();
}

// The comparison instruction of each relation, in KIntRelation's order.
constexpr KVMOp kIntComparisons[] = {KVMOp::SLPInt_CompareE_SLInt_SLPP, KVMOp::SLPInt_CompareNE_SLInt_SLPP,
                                     KVMOp::SLPInt_CompareL_SLInt_SLPP, KVMOp::SLPInt_CompareLE_SLInt_SLPP,
                                     KVMOp::SLPInt_CompareG_SLInt_SLPP, KVMOp::SLPInt_CompareGE_SLInt_SLPP};
// Catches a relation added without its instruction, but not a changed order: EmitCompareLocal
// indexes the table by the enum value alone.
static_assert(std::size(kIntComparisons) == size_t(KIntRelation::GreaterOrEqual) + 1);

}  // namespace

int32_t Emit(KScriptEngine *engine, const KInstruction &instruction) {
    // With no route list passed, no route record is made here; an instruction that must reach a
    // block's release code goes through EmitRouted instead.
    return AppendInstruction(CodeOf(engine), nullptr, instruction);
}

int32_t Emit(KScriptEngine *engine, KVMOp op) { return Emit(engine, KInstruction(op)); }

int32_t EmitRouted(KScriptEngine *engine, const KInstruction &instruction, KRtStackWind *routes) {
    if (routes == nullptr) throw EKUnexpectedExecutionPoint();
    return AppendInstruction(CodeOf(engine), routes, instruction, KWindRecord::Routed());
}

void PatchToHere(KScriptEngine *engine, int32_t position) {
    KBytecode &code = CodeOf(engine);
    // The position must be the first byte of an instruction, as returned by Emit, because the byte
    // there is read as the opcode.
    if (position < 0 || position >= code.End()) throw EKUnexpectedExecutionPoint();
    const uint32_t operand = JumpOperandAt(KVMOp(code.Block()[position]));
    // All four bytes of the operand must lie inside the code already written; the sum is taken in
    // 64 bits so that it cannot wrap.
    if (uint64_t(position) + operand + 4 > uint64_t(code.End())) throw EKUnexpectedExecutionPoint();
    // The distance counts from the jump's first byte, not from its operand: a jump at 100 patched
    // when the code ends at 140 gets 40.
    WriteI32(code.Block() + position + operand, code.End() - position);
}

void PatchAllToHere(KScriptEngine *engine, const KList<int32_t, int> &positions) {
    // Patching does not lengthen the code, so all the jumps get the same target; an empty list
    // changes nothing.
    for (int32_t position : positions) PatchToHere(engine, position);
}

void EmitJumpBack(KScriptEngine *engine, int32_t target) {
    // Read before the Jump is appended, since this is the position the Jump itself will take: from
    // 160 back to 100 the operand is -60.
    const int32_t here = CodeOf(engine).End();
    if (target < 0 || target > here) throw EKUnexpectedExecutionPoint();
    Emit(engine, KInstruction(KVMOp::Jump).Set(KVMOp_Jump::Jump, int64_t(target) - here));
}

void EmitJumpToRelease(KScriptEngine *engine, KRtStackWind *routes) {
    EmitRouted(engine, KInstruction(KVMOp::Jump), routes);
}

void EmitPassPendingOn(KScriptEngine *engine, KRtStackWind *routes) {
    EmitRouted(engine, KInstruction(KVMOp::E_ExceptionJump), routes);
}

int32_t ClosingFalseJump(KScriptEngine *engine) {
    const KBytecode &code = CodeOf(engine);
    // Holds only directly after the condition's code was appended; any instruction emitted in
    // between would move the end away from the jump.
    const int32_t position = code.End() - int32_t(KVMOp_E_SLBoolDrf_FalseJump__Remove::OpLength);
    if (position < 0 || code.Block()[position] != VMOpByte(KVMOp::E_SLBoolDrf_FalseJump__Remove))
        throw EKUnexpectedExecutionPoint();
    return position;
}

void EmitExceptionClassTest(KScriptEngine *engine, KScriptClass *type) {
    Emit(engine, KInstruction(KVMOp::Push).Set(KVMOp_Push::Length, 4));
    // The operand names the class's first RTTI record by its link-target index until linking.
    const int32_t row = engine->Codegen->LinkTargets.Rttis.IndexOf(&type->Rttis[0]);
    // The position is kept because the post-link entry must point at this instruction, not at the
    // Push before it.
    const int32_t test = Emit(engine, KInstruction(KVMOp::Exception_Is).Set(KVMOp_Exception_Is::AssemblyOff, row));
    CodeOf(engine).AddPostLink(KBytecode::PostLinkClass, test);
}

int32_t EmitDropIfPendingIs(KScriptEngine *engine, KScriptClass *type) {
    EmitExceptionClassTest(engine, type);
    // The target is not known yet; the caller passes the returned position to PatchToHere once the
    // code for the other case begins.
    const int32_t notOfType = Emit(engine, KVMOp::SLBoolDrf_FalseJump__Remove);
    Emit(engine, KVMOp::Exception_Drop);
    return notOfType;
}

// The saved exception occupies the stack until EmitRestoreHiddenException's code takes it off, so
// the two must be paired and the code between them must leave the stack level.
void EmitHidePendingException(KScriptEngine *engine) { Emit(engine, KVMOp::Exception_PushHide); }

int32_t EmitRestoreHiddenException(KScriptEngine *engine) {
    // Splits the two outcomes: with nothing pending it jumps to the Exception_Pop below, otherwise
    // it falls into the release of the saved exception.
    const int32_t noException = Emit(engine, KVMOp::NoExceptionJump);
    Emit(engine, KVMOp::SL_SafeRefRemove_1);
    Emit(engine, KVMOp::DestructorTail_2);
    // Skips the restore, which would otherwise pop a saved exception that this path has just
    // released.
    const int32_t overRestore = Emit(engine, KVMOp::Jump);
    // Must stand directly before the Exception_Pop is emitted, as the patch aims at the current
    // end of the code.
    PatchToHere(engine, noException);
    const int32_t restore = Emit(engine, KVMOp::Exception_Pop);
    PatchToHere(engine, overRestore);
    return restore;
}

void EmitThrowPrebuilt(KScriptEngine *engine, int objectOffset, KRtStackWind *routes) {
    // The objects area lies right before the code in the image and the object's reference is 4
    // bytes into it, behind its count: the operand is the distance from the instruction to the
    // reference. It is final only because code is appended and never inserted before it.
    const int32_t position = CodeOf(engine).End();
    // With an objects area of 200 bytes, an object at 40 and the instruction at code position
    // 1000, the distance is 40 + 4 - 200 - 1000 = -1156.
    const int64_t distance = int64_t(objectOffset) + 4 - engine->ObjsSize - position;
    if (distance < INT32_MIN || distance > INT32_MAX) throw EKUnexpectedExecutionPoint();
    const int32_t pushed =
        Emit(engine, KInstruction(KVMOp::AssemblyOff_Push).Set(KVMOp_AssemblyOff_Push::AssemblyOff, distance));
    // The distance was worked out for `position`, so it is right only if the instruction landed
    // exactly there.
    if (pushed != position) throw EKUnexpectedExecutionPoint();
    EmitRouted(engine, KInstruction(KVMOp::E_Throw), routes);
}

void EmitCompareLocal(KScriptEngine *engine, int32_t frameOffset, KIntRelation relation, int32_t value) {
    // The result slot first: the comparison writes below its two operands, which go again.
    Emit(engine, KInstruction(KVMOp::Push).Set(KVMOp_Push::Length, 4));
    // The local is pushed before the constant, which makes it the left side of the relation: Less
    // means local < value.
    Emit(engine, KInstruction(KVMOp::BPOffDrf_Push).Set(KVMOp_BPOffDrf_Push::Off, frameOffset));
    Emit(engine, KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, value));
    Emit(engine, kIntComparisons[size_t(relation)]);
    // Takes off the two 4-byte operands and leaves the result slot, pushed first, on top.
    Emit(engine, KInstruction(KVMOp::Remove).Set(KVMOp_Remove::Length, 8));
}

void EmitStoreTopInLocal(KScriptEngine *engine, int32_t frameOffset) {
    // The local's address goes above the value: [address] = value, then both go.
    Emit(engine, KInstruction(KVMOp::BPOff_SetDP).Set(KVMOp_BPOff_SetDP::BPOff, frameOffset));
    // The stack now ends with the value at -8 and the address at -4, which are the source and
    // destination offsets of the copy below.
    Emit(engine, KVMOp::DP_Push);
    Emit(engine, KInstruction(KVMOp::SPOff_Copy_SPOffDrf)
                     .Set(KVMOp_SPOff_Copy_SPOffDrf::OffSrc, -8)
                     .Set(KVMOp_SPOff_Copy_SPOffDrf::OffDst, -4));
    // Four bytes of address and four of value, so the stack ends below the stored int.
    Emit(engine, KInstruction(KVMOp::Remove).Set(KVMOp_Remove::Length, 8));
}

void EmitAddToLocal(KScriptEngine *engine, int32_t frameOffset, int32_t amount) {
    // Overwrites DP, so a caller must not expect an address it held there to survive.
    Emit(engine, KInstruction(KVMOp::BPOff_SetDP).Set(KVMOp_BPOff_SetDP::BPOff, frameOffset));
    Emit(engine, KInstruction(KVMOp::DPDrf_IntAddValue).Set(KVMOp_DPDrf_IntAddValue::Value, amount));
}

void AnnouncePosition(KScriptEngine *engine, const KScriptLexeme &range) {
    engine->Codegen->AnnounceDebugPosition(CodeOf(engine).DebugPoints, range);
}

void AnnounceStep(KScriptEngine *engine, const char16_t *name) {
    // Tested first so that no string is built for the name when no hook is installed.
    if (engine->Codegen->OnDebugStepName == nullptr) return;
    engine->Codegen->AnnounceDebugStepName(CodeOf(engine).DebugPoints, UString(name), false);
}

KScriptLocalVars::KLocalVar &FirstLocalOf(KScriptObjBlock *block, KScriptObjRoutine *routine) {
    // Without a routine the block's own list is dereferenced, so such a block must have one.
    KScriptLocalVars &locals = routine != nullptr ? routine->Locals : *block->Locals;
    return locals.At(block->FirstLocal);
}

KScriptClass *VariableClass(const KScriptLocalVars::KLocalVar &variable) {
    // The cast gives null both for a missing type and for one that is not a class, so a single
    // test covers the two.
    auto *type = dynamic_cast<KScriptClass *>(variable.Type);
    if (type == nullptr) throw EKUnexpectedExecutionPoint();
    return type;
}
