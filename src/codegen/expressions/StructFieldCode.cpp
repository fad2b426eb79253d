/*
 * Writes the code that counts or releases the references inside a struct value, and cleans up
 * variables with it. The generated code addresses fields relative to DP, which must be at the
 * value when it runs; nested structs are handled by recursion, and their code is then wrapped in a
 * saved and moved DP. The bool results tell whether code was inserted, so DP is set up just where
 * something needs it.
 */
#include "codegen/expressions/StructFieldCode.h"

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/WorksPool.h"
#include "codegen/expressions/OperandEmission.h"
#include "model/ScriptClass.h"
#include "semantics/ClassLayout.h"
#include "vm/ImageFormat.h"

namespace {

using KField = KScriptClass::KField;

bool HeldInPlace(const KField &field) noexcept { return (field.Flags & KScriptClass::FieldByValue) != 0; }

KInstruction MoveDP(int32_t offset) { return WithOperand(KVMOp::DPOff_SetDP, KVMOp_DPOff_SetDP::Off, offset); }

// The fields `type` declares itself, from the last back to the first.
template <class Visit> bool AnyOwnFieldFromLast(const KScriptClass *type, Visit visit) {
    bool any = false;
    // The walk stops at the first field of another class, so it relies on a class's own fields
    // standing together at the end of the list.
    for (int i = type->Fields.Count() - 1; i >= 0; --i) {
        const KField &field = type->Fields[i];
        if (field.DeclaringClass() != type) break;
        // visit stands on the left because it emits code: with any in front, the short circuit
        // would skip the remaining fields after the first true.
        any = visit(field) || any;
    }
    return any;
}

// DP_Push, DPOff_SetDP to the field at `start`, in front of nested code inserted through the
// cursor since; Pop_DP after it.
void WrapNested(KInsertCursor &cursor, KBytecode &code, KRtStackWind *routes, int32_t start, int32_t offset,
                KWindRecord push, KWindRecord pop) {
    // Wrapping comes last because only then is it known that the nested code exists. The two
    // insertions at start push that code and the cursor back, so Pop_DP lands behind it.
    const int32_t after = cursor.InsertAt(start, code, routes, KInstruction(KVMOp::DP_Push), push);
    cursor.InsertAt(after, code, routes, MoveDP(offset));
    cursor.Insert(code, routes, KInstruction(KVMOp::Pop_DP), pop);
}

// The destructor of an object held in place: DP moves to the object, which is passed as this.
void EmitHeldObjectDestructor(KScriptEngine *engine, KInsertCursor &cursor, KBytecode &code, KRtStackWind *routes,
                              const KField &field) {
    // The first DP_Push keeps the value's address for the closing Pop_DP; the second passes the
    // object as this, and SL_Remove drops it after the call. kBlockToObject steps from the field's
    // start to the object itself.
    KScriptObjRoutine *destructor = FieldClassOf(field)->GetDestructor();
    cursor.Insert(code, routes, KInstruction(KVMOp::DP_Push));
    cursor.Insert(code, routes, MoveDP(field.Offset + int32_t(kBlockToObject)));
    cursor.Insert(code, routes, KInstruction(KVMOp::DP_Push));
    const int32_t call = cursor.Insert(
        code, routes,
        WithOperand(KVMOp::Call, KVMOp_Call::AssemblyDelta, engine->Codegen->LinkTargets.Routines.IndexOf(destructor)));
    code.AddPostLink(KBytecode::PostLinkRoutine, call);
    cursor.Insert(code, routes, KInstruction(KVMOp::SL_Remove));
    cursor.Insert(code, routes, KInstruction(KVMOp::Pop_DP));
}

bool ReleaseFields(KScriptEngine *engine, KInsertCursor &cursor, KBytecode &code, KRtStackWind *routes,
                   const KScriptClass *type) {
    return AnyOwnFieldFromLast(type, [&](const KField &field) {
        if (!HeldInPlace(field)) {
            // Later fields still need DP at the value, so it is saved around a release that may
            // run a destructor. The destructor tail must follow the release at once.
            cursor.Insert(code, routes, KInstruction(KVMOp::DP_Push));
            cursor.Insert(code, routes,
                          WithOperand(KVMOp::DPOffSafeDrf_DecRefCatcher_1, KVMOp_DPOffSafeDrf_DecRefCatcher_1::Off,
                                      field.Offset));
            cursor.Insert(code, routes, KInstruction(KVMOp::DestructorTail_2));
            cursor.Insert(code, routes, KInstruction(KVMOp::Pop_DP));
            return true;
        }
        const KScriptClass *held = FieldClassOf(field);
        if (!IsValueClass(held)) {
            EmitHeldObjectDestructor(engine, cursor, code, routes, field);
            return true;
        }
        // Nested offsets count from the nested value: for a struct at offset 8 with a reference at
        // 4, DP moves by 8 and the release uses 4. Without references inside, nothing is inserted.
        const int32_t start = cursor.Position();
        if (!ReleaseFields(engine, cursor, code, routes, held)) return false;
        // Push and pop go in without stack records, since ReleaseValue moves landing marks across
        // this code and needs it free of records.
        WrapNested(cursor, code, routes, start, field.Offset, {}, {});
        return true;
    });
}

void Append(KBytecode &code, const KInstruction &instruction) {
    int32_t end = code.End();
    InsertInstruction(code, nullptr, end, instruction);
}

}  // namespace

bool InsertStructFieldAddRefs(KScriptEngine *engine, KBuildParsingWork &work, KInsertCursor cursor,
                              const KScriptClass *type) {
    bool any = false;
    for (const KField &field : type->Fields) {
        // Direct references are counted first, while DP is still at the value; nested structs,
        // which move DP, follow in the second loop.
        if (HeldInPlace(field)) continue;
        cursor.Insert(
            work, WithOperand(KVMOp::DPOffSafeDrf_IncRefCatcher, KVMOp_DPOffSafeDrf_IncRefCatcher::Off, field.Offset));
        any = true;
    }
    for (const KField &field : type->Fields) {
        if (!HeldInPlace(field)) continue;
        const KScriptClass *held = FieldClassOf(field);
        if (!IsValueClass(held)) continue;  // only a class holds an object in place, and no class is copied
        // Taken before the recursion, whose insertions advance the position that the cursor copies
        // share.
        const int32_t start = cursor.Position();
        if (!InsertStructFieldAddRefs(engine, work, cursor, held)) continue;
        // The saved DP occupies 4 stack bytes while the nested code runs; the +4 and -4 records
        // cancel out behind it.
        WrapNested(cursor, *work.Code, work.Routes.get(), start, field.Offset, KWindRecord::StackChange(4),
                   KWindRecord::StackChange(-4));
        any = true;
    }
    return any;
}

bool EmitStructFieldRelease(KScriptEngine *engine, KBytecode &code, int32_t &position, KRtStackWind *routes,
                            const KScriptClass *type) {
    // The cursor works on the caller's position, which ends up behind the inserted code.
    KInsertCursor cursor(position);
    return ReleaseFields(engine, cursor, code, routes, type);
}

// Mirrors the cases of ReleaseFields without emitting code. The two must change together, or the
// answer no longer tells whether a release would be written.
bool HasOwnManagedFields(KScriptEngine *engine, const KScriptClass *type) {
    return AnyOwnFieldFromLast(type, [&](const KField &field) {
        if (!HeldInPlace(field)) return true;
        const KScriptClass *held = FieldClassOf(field);
        return !IsValueClass(held) || HasOwnManagedFields(engine, held);
    });
}

// A negative Ordinal marks a parameter. A reference parameter is released through its frame slot,
// while a local's reference is first brought to the stack top and released there; the destructor
// tail follows in both cases.
void EmitVariableCleanup(KScriptEngine *engine, const KScriptLocalVars::KLocalVar &variable) {
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    const KScriptClass *type = ResolvedClass(variable.Type);
    const bool parameter = variable.Ordinal < 0;
    const int32_t offset = variable.FrameOffset;
    if (!IsValueClass(type)) {
        if (parameter) {
            Append(code, WithOperand(KVMOp::BPOffDrf_SafeRefRemove_1, KVMOp_BPOffDrf_SafeRefRemove_1::Off, offset));
        } else {
            Append(code, WithOperand(KVMOp::BPOffDrf_MovePush, KVMOp_BPOffDrf_MovePush::BPOff, offset));
            Append(code, KInstruction(KVMOp::SL_SafeRefRemove_1));
        }
        Append(code, KInstruction(KVMOp::DestructorTail_2));
        return;
    }
    const int32_t start = code.End();
    int32_t position = start;
    if (!EmitStructFieldRelease(engine, code, position, nullptr, type)) return;
    // The release code already stands at start, so the instruction that sets DP to the variable is
    // put in front of it. A struct with nothing to release has returned before this.
    int32_t head = start;
    InsertInstruction(code, nullptr, head, WithOperand(KVMOp::BPOff_SetDP, KVMOp_BPOff_SetDP::BPOff, offset));
    if (parameter) return;
    // A local is also zeroed. The release code restores DP after each field, so DP is still at the
    // variable and gives the address; the size goes above it, and the final Remove takes off both
    // words, 4 + 4 = 8 bytes.
    Append(code, KInstruction(KVMOp::DP_Push));
    Append(code, WithOperand(KVMOp::PushInt, KVMOp_PushInt::Value, type->ValueSize));
    Append(code, KInstruction(KVMOp::Nulling_SLPPDrf_SLPInt));
    Append(code, WithOperand(KVMOp::Remove, KVMOp_Remove::Length, 8));
}
