#include "codegen/expressions/AccessorReads.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/OperandRelease.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// What the reads of both members need to know of the member.
struct KAccessor {
    KScriptObjRoutine *Read;
    KScriptClass *Type;  // of the value read
    int32_t Size;        // its stack bytes
    int32_t PartOffset;  // the this offset
    int32_t Arguments;   // stack bytes of the index arguments (0 for a property)
};

// The object record becomes the value read; its other fields stay.
void BecomeValue(KOperand &record, KScriptClass *type) {
    record.Kind = KOperand::OperandValue;
    record.StaticType = type;
    record.IsValue = IsValueClass(type);
}

// Whether PushCallTarget left a value-type copy of the object beneath the this argument.
bool CopyBeneath(const KOperand &object) {
    return (object.Kind == KOperand::OperandValue || object.Kind == KOperand::OperandConstant) &&
           IsValueClass(object.StaticType);
}

// The result slot beneath the object's code. The member's positions, when it was assigned, lie in
// that code and move with it.
void ReserveResultSlot(KBuildParsingWork &work, KOperand &object, KOperand &member, int32_t size) {
    const int32_t start = object.StartPosition;
    KInsertCursor::AtStart(object).Insert(work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, size),
                                          KWindRecord::StackChange(size));
    if (!member.AddressPushed) return;
    const int32_t length = int32_t(KVMOp_PushNulls::OpLength);
    for (int32_t *position : {&member.AccessPosition, &member.CodePosition})
        if (uint32_t(*position) >= uint32_t(start)) *position += length;
}

// The member was assigned: the value given to its write accessor is still on the stack top when
// DP is at the member's AccessPosition; it moves into the result slot across what lies between
// (the this argument or the object's copy with its result slot and address, then the index
// arguments). The object is released after the assignment's code, where the result now ends.
void ReadBackAssigned(KScriptEngine *engine, KBuildParsingWork &work, int objectSlot, int memberSlot,
                      const KAccessor &accessor, bool copyBeneath) {
    KOperand &object = work.Operands[objectSlot];
    KOperand &member = work.Operands[memberSlot];
    const int32_t thisArgument = copyBeneath ? StackSizeOf(object.StaticType) + object.CallTargetResultSize + 4 : 4;
    const int32_t across = accessor.Size + accessor.Arguments + thisArgument;
    KInsertCursor::AtAccess(member).Insert(work, KInstruction(KVMOp::SPOff_MemMove_SPOff)
                                                     .Set(KVMOp_SPOff_MemMove_SPOff::OffSrc, -accessor.Size)
                                                     .Set(KVMOp_SPOff_MemMove_SPOff::OffDst, -(across + accessor.Size))
                                                     .Set(KVMOp_SPOff_MemMove_SPOff::Length, accessor.Size));
    ReleaseAccessorObject(engine, work, member.CodePosition, objectSlot, accessor.PartOffset);
    object.CodePosition = member.CodePosition;
}

// After the accessor call on a copy of the object: its result moves from the copy's result slot
// (beneath the address and the arguments) into the slot beneath the copy.
void MoveResultUnderCopy(KBuildParsingWork &work, KOperand &object, const KAccessor &accessor) {
    const int32_t copy = StackSizeOf(object.StaticType);
    const int32_t fromTop = accessor.Arguments + 4 + accessor.Size;
    KInsertCursor::AtEnd(object).Insert(work,
                                        KInstruction(KVMOp::SPOff_MemCopy_SPOff)
                                            .Set(KVMOp_SPOff_MemCopy_SPOff::OffSrc, -fromTop)
                                            .Set(KVMOp_SPOff_MemCopy_SPOff::OffDst, -(fromTop + copy + accessor.Size))
                                            .Set(KVMOp_SPOff_MemCopy_SPOff::Length, accessor.Size));
}

}  // namespace

// The index arguments' release, compiled in a work of its own, goes in after the call; the work
// goes back to the pool.
void SpliceArgumentRelease(KScriptEngine *engine, KBuildParsingWork &work, KOperand &object,
                           KBuildParsingWork *release) {
    if (release == nullptr || release->Code == nullptr || release->Routes == nullptr)
        throw EKUnexpectedExecutionPoint();
    const int32_t length = release->Code->End();
    work.Routes->InsertList(object.CodePosition, *release->Routes, length);
    work.Code->InsertCode(object.CodePosition, *release->Code);
    object.CodePosition += length;
    engine->Codegen->WorksPool.ReleaseWork(release);
}

namespace {

// The member record goes; the object's record in its place is the value read.
void ReplaceByObject(KBuildParsingWork &work, int &slot, int objectSlot, KScriptClass *type) {
    work.Operands.Delete(objectSlot + 1);
    slot = objectSlot;
    BecomeValue(work.Operands[slot], type);
}

}  // namespace

void EmitPropertyRead(KScriptEngine *engine, KBuildParsingWork &work, int &slot) {
    KOperand &member = work.Operands[slot];
    const KScriptClass::KProperty *property = member.Member.Property;
    if (property->Declaration->Read == nullptr)
        engine->Diagnostics->ReportErrorAt(FillText(PropertyReaderMissing, *property->Declaration->Name),
                                           member.SourceRange);
    KScriptClass *type = ResolvedClass(property->Declaration->Type);
    const KAccessor accessor{property->Declaration->Read, type, StackSizeOf(type), property->PartOffset, 0};

    if ((property->Flags & KScriptClass::PropertyStatic) != 0) {
        KInsertCursor::AtStart(member).Insert(work,
                                              WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, accessor.Size),
                                              KWindRecord::StackChange(accessor.Size));
        InsertRoutineCall(engine, work, KInsertCursor::AtEnd(member), accessor.Read);
        KInsertCursor::AtEnd(member).Insert(work, KInstruction(KVMOp::E_ExceptionJump), KWindRecord::Routed(0));
        BecomeValue(member, type);
        return;
    }

    int objectSlot = ObjectSlotBelow(work, slot);
    ReserveResultSlot(work, work.Operands[objectSlot], member, accessor.Size);
    if (member.AddressPushed) {
        ReadBackAssigned(engine, work, objectSlot, slot, accessor, CopyBeneath(work.Operands[objectSlot]));
    } else {
        MaterializeCallTarget(engine, work, objectSlot);
        const bool beneath =
            PushCallTarget(engine, work, work.Operands[objectSlot], accessor.PartOffset, accessor.Size);
        KOperand &object = work.Operands[objectSlot];
        InsertRoutineCall(engine, work, KInsertCursor::AtEnd(object), accessor.Read);
        if (beneath)
            MoveResultUnderCopy(work, object, accessor);
        else
            work.Routes->InsertMark(object.CodePosition);
        ReleaseAccessorObject(engine, work, object.CodePosition, objectSlot, accessor.PartOffset);
    }
    ReplaceByObject(work, slot, objectSlot, type);
}

void EmitIndexerRead(KScriptEngine *engine, KBuildParsingWork &work, int &slot) {
    KOperand &member = work.Operands[slot];
    const KScriptClass::KIndexer *indexer = member.Member.Indexer;
    KScriptClass *type = ResolvedClass(indexer->ValueType);
    if (indexer->Read == nullptr)
        engine->Diagnostics->ReportErrorAt(FillText(IndexerReaderMissing, type->GetText()), member.SourceRange);
    const KAccessor accessor{indexer->Read, type, StackSizeOf(type), indexer->PartOffset, member.ArgumentsSize};

    const int objectSlot = ObjectSlotBelow(work, slot);
    KOperand &object = work.Operands[objectSlot];
    ReserveResultSlot(work, object, member, accessor.Size);
    if (member.AddressPushed) {
        // The assignment gave the argument-release work back already.
        ReadBackAssigned(engine, work, objectSlot, slot, accessor, member.ObjectFlag != 0);
    } else {
        InsertRoutineCall(engine, work, KInsertCursor::AtEnd(object), accessor.Read);
        if (member.ObjectFlag) MoveResultUnderCopy(work, object, accessor);
        SpliceArgumentRelease(engine, work, object, member.ReleaseWork);
        member.ReleaseWork = nullptr;
        work.Routes->InsertMark(object.CodePosition);
        ReleaseAccessorObject(engine, work, object.CodePosition, objectSlot, accessor.PartOffset);
    }
    ReplaceByObject(work, slot, objectSlot, type);
}
