/*
 * Builds the closing code of a destructor from the class's fields and its RTTI records. Field
 * releases come first, then the destruction of the direct parents. A parent destructor with code
 * of its own gets a real call; one without is expanded in place by recursion, the part offsets
 * adding up on the way. Two routine flags carry the outcome to derived classes, which choose
 * between call and expansion by them, so a parent's destructor must be complete before a derived
 * one is assembled.
 */
#include "codegen/routines/DestructorDefaults.h"

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/StructFieldCode.h"
#include "codegen/routines/RoutineCode.h"
#include "core/Kexceptions.h"
#include "model/ClassQueries.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"

namespace {

bool HasFlag(const KScriptObjRoutine &routine, uint16_t flag) noexcept { return (routine.Flags & flag) != 0; }

// Gives every part of `parent` (at `partOffset` of the object) the row it has in an object of
// `parent`, then calls `called` on the parent's part.
void EmitParentDestructorCall(KScriptEngine *engine, KScriptClass *parent, int32_t partOffset,
                              KScriptObjRoutine *called, KScriptObjRoutine *destructor) {
    const int32_t thisOffset = ThisFrameOffset(*destructor);
    for (int j = 0; j < parent->Rttis.Count(); ++j) {
        KScriptClass::KRtti &row = parent->Rttis[j];
        EmitRttiReference(engine,
                          KInstruction(KVMOp::AssemblyOffRtti_Init_BPOffDrf_OffObj)
                              .Set(KVMOp_AssemblyOffRtti_Init_BPOffDrf_OffObj::BOOff, thisOffset)
                              .Set(KVMOp_AssemblyOffRtti_Init_BPOffDrf_OffObj::Off, partOffset + PartOffset(row)),
                          row);
    }
    EmitCode(engine, KInstruction(KVMOp::BPOffDrfOff_SetDP)
                         .Set(KVMOp_BPOffDrfOff_SetDP::BPOff, thisOffset)
                         .Set(KVMOp_BPOffDrfOff_SetDP::Off2, partOffset));
    EmitCode(engine, KInstruction(KVMOp::DP_Push));
    EmitCall(engine, engine->Codegen->Assembly.AssemblyCode, nullptr, called);
    EmitCode(engine, KInstruction(KVMOp::SL_Remove));
    // Set even when the call was reached through an expanded parent, so a class derived from this
    // one knows there are parent calls to repeat.
    destructor->Flags |= KScriptObjRoutine::FlagParentCalls;
}

}  // namespace

void CompleteDestructorDefaults(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *destructor) {
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    const int32_t start = code.End();
    int32_t cursor = start;
    if (EmitStructFieldRelease(engine, code, cursor, nullptr, type)) {
        // Only now is it known that there are releases, so the instruction that loads this into DP
        // is inserted in front of them, at the saved start; `cursor` cannot serve, as it was
        // handed to the release code.
        int32_t at = start;
        InsertInstruction(code, nullptr, at,
                          KInstruction(KVMOp::BPOffDrf_SetDP)
                              .Set(KVMOp_BPOffDrf_SetDP::BPOffDrf, ThisFrameOffset(*destructor)));
        destructor->Flags &= uint16_t(~KScriptObjRoutine::FlagNoOwnCode);
    }
    if (type->Rttis.Count() > 0 && type->Rttis[0].Parent != nullptr)
        EmitParentDestructorCalls(engine, type, 0, destructor);
}

void EmitParentDestructorCalls(KScriptEngine *engine, KScriptClass *type, int32_t partOffset,
                               KScriptObjRoutine *destructor) {
    for (int i = type->Rttis.Count() - 1; i >= 0; --i) {
        KScriptClass::KRtti &record = type->Rttis[i];
        // Indirect parents are left to the direct parent that brings them in; handling them here
        // too would destroy them twice.
        if (record.Direct == 0 || record.Parent == nullptr) continue;
        auto *parent = static_cast<KScriptClass *>(record.Parent);
        KScriptObjRoutine *called = parent->GetDestructor();
        if (called == nullptr) throw EKUnexpectedExecutionPoint();
        // Offsets accumulate: a parent at 8 whose own parent lies at 4 within it recurses with 8
        // and reaches that one at 12.
        const int32_t offset = partOffset + PartOffset(record);
        if (HasFlag(*called, KScriptObjRoutine::FlagNoOwnCode)) {
            if (HasFlag(*called, KScriptObjRoutine::FlagParentCalls))
                EmitParentDestructorCalls(engine, parent, offset, destructor);
            continue;
        }
        EmitParentDestructorCall(engine, parent, offset, called, destructor);
    }
}
