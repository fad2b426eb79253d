// "[" after an operand: an indexer applied to it. The index arguments are compiled and the indexer
// chosen as for any call; then, by the operand's class:
//   a class with indexers  the object becomes the accessor's this argument and the converted
//                          arguments follow it; an indexer operand waits above the object until it
//                          is read or assigned, with the arguments' release kept in a pooled work;
//   a pointer class        the element at pointer + index * element size is addressed at once and
//                          becomes a variable operand (its address in DP).
#include "codegen/expressions/IndexerItem.h"

#include <cstdint>

#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/calls/MemberSelection.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/OperandAccess.h"
#include "codegen/expressions/OperandEmission.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "semantics/NameResolution.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Operand = KBuildParsingWork::KEmulatorItem;
using Lookup = KScriptLookup;

constexpr int32_t WordSize = 4;

class KIndexerItem {
public:
    KIndexerItem(KExpressionCompile &compile, const Item *opening) : compile(compile), opening(opening) {}

    const Item *Compile() {
        KScriptClass *indexed = IndexedClass(compile.Operands().Last());
        Lookup cursor;
        cursor.Kind = indexed->Indexers.Count() > 0 ? KindIndexer : KindNone;
        cursor.Class = indexed;
        cursor.Index = indexed->Indexers.Count() - 1;
        const Item *closing =
            ResolveCall(compile, opening, nullptr, KWantedMember::Indexer, ResolveModeNone, cursor, true);
        KScriptClass::KIndexer &indexer = cursor.Class->Indexers[cursor.Index];
        if (indexed->Pointee == nullptr)
            IndexerAccess(indexer, cursor);
        else
            PointerElement(indexed->Pointee, cursor, *closing);
        return compile.Next(closing);
    }

private:
    KScriptEngine *Engine() const noexcept { return compile.Engine; }
    KBuildParsingWork &Work() const noexcept { return *compile.Work; }
    int TopSlot() const { return compile.Operands().Count() - 1; }
    int32_t Append(const KInstruction &instruction, KWindRecord record = {}) {
        return AppendInstruction(compile.Code(), &compile.Routes(), instruction, record);
    }

    // The class whose indexers apply to the operand.
    KScriptClass *IndexedClass(const Operand &operand) const {
        switch (operand.Kind) {
        case Operand::OperandMethodName:
            compile.Report(UString(IndexerAfterMethodName), *opening);
        case Operand::OperandProcedureCall:
            compile.Report(UString(IndexerAfterProcedureCall), *opening);
        default:
            return OperandClass(operand);
        }
    }

    // The object becomes the accessor's this argument, the converted arguments follow; their
    // release waits in a pooled work for the read or the assignment.
    void IndexerAccess(KScriptClass::KIndexer &indexer, const Lookup &cursor) {
        KScriptClass *valueType = ResolvedClass(indexer.ValueType);
        int slot = TopSlot();
        MaterializeCallTarget(Engine(), Work(), slot);
        const bool copyBeneath =
            PushCallTarget(Engine(), Work(), compile.Operands()[slot], indexer.PartOffset, StackSizeOf(valueType));
        ConvertCallArguments(Engine(), compile.Work, cursor);
        compile.Operands()[slot].CodePosition = compile.Code().End();
        KBuildParsingWork *release = Engine()->Codegen->WorksPool.TakeWork();
        ReleaseArgumentWorks(Engine(), release, compile.Work, false);

        Operand &member = compile.Push(Operand::OperandIndexer, *opening);
        member.StartPosition = member.CodePosition = compile.Code().End();
        member.Member.Indexer = &indexer;
        member.StaticType = valueType;
        member.IsValue = IsValueClass(valueType) ? 1 : 0;
        member.ReleaseWork = release;
        member.ArgumentsSize = CallArgumentsSize(*IndexerAccessor(indexer));
        member.ObjectFlag = copyBeneath ? 1 : 0;
    }

    // The pointer's value on the stack top, by the operand's kind. A pointer read from memory is
    // checked not to be null.
    void PushPointer(int &slot) {
        Operand &pointer = compile.Operands()[slot];
        switch (pointer.Kind) {
        case Operand::OperandVariable:
            if (pointer.AddressPushed) ReportAddressAlreadyPushed(Engine(), pointer);
            KInsertCursor::AtEnd(pointer).Insert(Work(), KInstruction(KVMOp::E_DPDrfNN_Push),
                                                 KWindRecord::Routed(WordSize));
            return;
        case Operand::OperandField:
            // A slot beneath the object reference, filled while DP is at the field.
            if (pointer.AddressPushed) ReportAddressAlreadyPushed(Engine(), pointer);
            KInsertCursor::AtStart(pointer).Insert(Work(),
                                                   WithOperand(KVMOp::PushNulls, KVMOp_PushNulls::Length, WordSize),
                                                   KWindRecord::StackChange(WordSize));
            KInsertCursor::AtAccess(pointer).Insert(Work(), KInstruction(KVMOp::E_DPDrfNN_Assign_SLP),
                                                    KWindRecord::Routed(0));
            return;
        default:
            MaterializeOperand(Engine(), Work(), slot, -1);
            return;
        }
    }

    // DP at pointer + index * element size; index and pointer leave the stack, the pointer's
    // release taking an exception pending from the index's code.
    void PointerElement(KScriptClass *pointee, const Lookup &cursor, const Item &closing) {
        int slot = TopSlot();
        PushPointer(slot);
        ConvertCallArguments(Engine(), compile.Work, cursor);
        Append(WithOperand(KVMOp::SLP_SLIntMultiplyOff_SetDP, KVMOp_SLP_SLIntMultiplyOff_SetDP::Multiplier,
                           StackSizeOf(pointee)));
        compile.Routes().InsertMark(compile.Code().End());
        Append(KInstruction(KVMOp::SL_Remove), KWindRecord::StackChange(-WordSize));
        compile.Routes().InsertMark(compile.Code().End());
        Append(KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-WordSize));
        Engine()->Codegen->WorksPool.ReleaseWorks(Work().SubWorks);

        Operand &record = compile.Operands()[slot];
        Operand element;
        element.Kind = Operand::OperandVariable;
        element.SourceRange = {opening->Begin, closing.End};
        element.StartPosition = record.StartPosition;
        element.CodePosition = compile.Code().End();
        // Nothing to fold a field's offset into: a field of the element moves DP on by its offset.
        element.LastDataPointerOp = VMOpByte(KVMOp::SLP_SLIntMultiplyOff_SetDP);
        element.StaticType = pointee;
        element.IsValue = IsValueClass(pointee) ? 1 : 0;
        record = element;
    }

    KExpressionCompile &compile;
    const Item *opening;
};

}  // namespace

const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &compile, const KScriptParsedType::KSeqItem *item) {
    return KIndexerItem(compile, item).Compile();
}
