/*
 * Turns an operand that so far only designates where its entity lives into a value on the stack,
 * or into its address for ref and out, by inserting instructions into code already emitted.
 * MaterializeOperand picks the route by the operand's Kind: variables and data pointers are pushed
 * after their code, fields fill a slot reserved before it, and properties and indexers go through
 * their accessor reads. The operand's record carries the state between calls: a variable or field
 * read by value becomes OperandValue, so a second request adds nothing, while one taken by
 * reference keeps its Kind and sets AddressPushed.
 */
#include "codegen/expressions/OperandAccess.h"

#include <cassert>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/expressions/AccessorReads.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/expressions/StructFieldCode.h"
#include "model/ScriptNamed.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Ref and out are treated alike here; every other modifier means a read by value.
bool ByReference(int modifier) noexcept {
    return modifier == KScriptLocalVars::ModifierRef || modifier == KScriptLocalVars::ModifierOut;
}

// A copy of a value of `type` at DP: DP_PushMem at the cursor, then the counts of its references.
void PushValueCopy(KScriptEngine *engine, KBuildParsingWork &work, KOperand &operand, const KScriptClass *type) {
    const int32_t size = StackSizeOf(type);
    KInsertCursor::AtEnd(operand).Insert(work, WithOperand(KVMOp::DP_PushMem, KVMOp_DP_PushMem::Length, size),
                                         KWindRecord::StackChange(size));
    InsertStructFieldAddRefs(engine, work, KInsertCursor::AtEnd(operand), type);
}

void PushAtEnd(KBuildParsingWork &work, KOperand &operand, KVMOp op) {
    KInsertCursor::AtEnd(operand).Insert(work, KInstruction(op), KWindRecord::StackChange(4));
}

// The count that keeps the object holding the operand's storage alive while its address is out.
void CountOwner(KBuildParsingWork &work, KInsertCursor cursor, int32_t objectOffset) {
    // DP still designates the storage, so the negated offset leads back to the owner: with an
    // objectOffset of 12 the instruction gets -12.
    cursor.Insert(work, WithOperand(KVMOp::DPOff_IncObjCatcher, KVMOp_DPOff_IncObjCatcher::Off, -objectOffset));
}

void MaterializeDataPointer(KScriptEngine *engine, KBuildParsingWork &work, KOperand &operand) {
    const KScriptClass *type = operand.StaticType;
    if (IsValueClass(type)) {
        PushValueCopy(engine, work, operand, type);
    } else {
        // DP is at the object itself, so its address already is the reference; IsValue is cleared
        // because the stack now holds a reference and no longer the object in place.
        PushAtEnd(work, operand, KVMOp::DP_PushRef);
        operand.IsValue = 0;
    }
    operand.Kind = KOperand::OperandValue;
}

// A field, property or indexer operand: a field by reference or by value, a property or indexer
// read through its accessor (`slot` then designates the object's record).
void MaterializeMember(KScriptEngine *engine, KBuildParsingWork &work, int &slot, bool byReference) {
    // Only the field branch heeds byReference. The accessor reads may change slot, so a caller
    // must fetch work.Operands[slot] again afterwards instead of keeping an earlier reference.
    KOperand &operand = work.Operands[slot];
    if (operand.Kind == KOperand::OperandField)
        MaterializeFieldOperand(engine, work, operand, byReference);
    else if (operand.Kind == KOperand::OperandProperty)
        EmitPropertyRead(engine, work, slot);
    else
        EmitIndexerRead(engine, work, slot);
}

// Code inserted at an operand's positions moves the code of the operands above it but not their
// recorded positions, so consumers finish operands from the top down: every operand above has no
// further code to take at its own positions.
[[maybe_unused]] bool OperandsAboveAreFinished(const KBuildParsingWork &work, int slot) {
    // Called only from an assert, hence maybe_unused. With a variable in slot 0 and a property in
    // slot 1, slot 0 is refused until the property has been read; a variable or field in slot 1
    // passes once its address is pushed.
    for (int above = slot + 1; above < work.Operands.Count(); ++above) {
        const KOperand &operand = work.Operands[above];
        switch (operand.Kind) {
        case KOperand::OperandVariable:
        case KOperand::OperandField:
            if (!operand.AddressPushed) return false;
            break;
        case KOperand::OperandDataPointer:
        case KOperand::OperandProperty:
        case KOperand::OperandIndexer:
            return false;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

void ReportHeldObjectByReference(KScriptEngine *engine, const KOperand &operand) {
    engine->Diagnostics->ReportErrorAt(FillText(UnionFieldByReference, LexemeText(operand.SourceRange)),
                                       operand.SourceRange);
}

void MaterializeOperand(KScriptEngine *engine, KBuildParsingWork &work, int &slot, int modifier) {
    assert(OperandsAboveAreFinished(work, slot));
    KOperand &operand = work.Operands[slot];
    switch (operand.Kind) {
    case KOperand::OperandVariable:
        MaterializeLocalOperand(engine, work, operand, ByReference(modifier));
        return;
    case KOperand::OperandField:
    case KOperand::OperandProperty:
    case KOperand::OperandIndexer:
        MaterializeMember(engine, work, slot, ByReference(modifier));
        return;
    case KOperand::OperandDataPointer:
        MaterializeDataPointer(engine, work, operand);
        return;
    case KOperand::OperandConstant:
        // A literal's push is in its code already; the null literal's goes in when it is used.
        if (operand.StaticType == engine->ClassNull)
            KInsertCursor::AtEnd(operand).Insert(work, KInstruction(KVMOp::PushInt), KWindRecord::StackChange(4));
        return;
    case KOperand::OperandValue:
        return;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// The object of a call: members are read by value, while any other kind, such as a variable or
// data pointer, is left untouched for the caller to handle.
void MaterializeCallTarget(KScriptEngine *engine, KBuildParsingWork &work, int &slot) {
    const int kind = work.Operands[slot].Kind;
    if (kind == KOperand::OperandField || kind == KOperand::OperandProperty || kind == KOperand::OperandIndexer)
        MaterializeMember(engine, work, slot, false);
}

void MaterializeLocalOperand(KScriptEngine *engine, KBuildParsingWork &work, KOperand &operand, bool byReference) {
    if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
    const KScriptClass *type = operand.StaticType;
    if (byReference) {
        if (IsHeldObject(operand)) ReportHeldObjectByReference(engine, operand);
        PushAtEnd(work, operand, KVMOp::DP_Push);
        // An ObjectOffset of 0 means there is no owner to count. The count goes in after the push.
        if (operand.ObjectOffset != 0) CountOwner(work, KInsertCursor::AtEnd(operand), operand.ObjectOffset);
        operand.AddressPushed = 1;
        return;
    }
    // Three cases by value: a struct is copied whole, an object held in place gives its own
    // address, and otherwise DP designates a reference that must be fetched from there.
    if (IsValueClass(type)) {
        PushValueCopy(engine, work, operand, type);
    } else if (operand.IsValue) {
        PushAtEnd(work, operand, KVMOp::DP_PushRef);
        operand.IsValue = 0;
    } else {
        PushAtEnd(work, operand, KVMOp::DPDrf_SafePushRef);
    }
    operand.Kind = KOperand::OperandValue;
}

void MaterializeFieldOperand(KScriptEngine *engine, KBuildParsingWork &work, KOperand &operand, bool byReference) {
    if (operand.AddressPushed) ReportAddressAlreadyPushed(engine, operand);
    const KScriptClass *type = operand.StaticType;
    if (byReference && IsHeldObject(operand)) ReportHeldObjectByReference(engine, operand);
    // An address takes 4 bytes; a value takes the stack size of its type.
    const int32_t size = byReference ? 4 : StackSizeOf(type);
    // The slot is reserved ahead of the operand's own code and its stack change is recorded here,
    // so the instructions inserted at the access only fill it and carry no stack change of their
    // own.
    KInsertCursor::AtStart(operand).Insert(work, WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, size),
                                           KWindRecord::StackChange(size));
    // Taken only after the insertion above, which moves the access code further on.
    KInsertCursor atField = KInsertCursor::AtAccess(operand);
    if (byReference) {
        atField.Insert(work, KInstruction(KVMOp::DP_Assign_SLP));
        CountOwner(work, atField, operand.ObjectOffset);
        operand.AddressPushed = 1;
        return;
    }
    if (IsValueClass(type)) {
        atField.Insert(work, WithOperand(KVMOp::DP_MemCopy_SLP, KVMOp_DP_MemCopy_SLP::Length, size));
        InsertStructFieldAddRefs(engine, work, atField, type);
    } else if (operand.IsValue) {
        atField.Insert(work, KInstruction(KVMOp::DP_AssignRef_SLP));
        operand.IsValue = 0;
    } else {
        atField.Insert(work, KInstruction(KVMOp::DPDrf_SafeAssignRef_SLP));
    }
    operand.Kind = KOperand::OperandValue;
}
