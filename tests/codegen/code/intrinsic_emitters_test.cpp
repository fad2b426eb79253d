// The intrinsic emitter descriptors agree with the instruction set: the right instructions, their
// listing names, lengths and route operands; each intrinsic id maps to the emitter of its row.
#include <gtest/gtest.h>

#include <string>

#include "codegen/code/IntrinsicEmitters.h"

namespace {

// The exception route operand of an instruction's row, or null.
const KVMOperandInfo *RouteOperand(const KVMOpInfo &info) {
    for (int i = 0; i < info.OperandCount; ++i) {
        if (info.Operands[i].Kind == KVMOperandKind::Route) return &info.Operands[i];
    }
    return nullptr;
}

TEST(IntrinsicEmitters, EveryDescriptorAgreesWithTheInstructionSet) {
    ASSERT_EQ(kIntrinsicEmitters.size(), size_t(IntrinsicCount));
    int previous = 0;
    for (IntrinsicEmitter emitter : kIntrinsicEmitters) {
        const int opcode = VMOpByte(emitter->Opcode);
        SCOPED_TRACE(opcode);
        EXPECT_GT(opcode, previous) << "the rows are in opcode order";
        previous = opcode;
        const KVMOpInfo &info = kVMOpTable[opcode];
        ASSERT_NE(info.Name, nullptr);
        EXPECT_EQ(std::u16string(emitter->ListingName), std::u16string(info.Name16));
        EXPECT_EQ(emitter->Length, info.Size);
        // An intrinsic is one instruction without operands but its route, if it has one.
        const KVMOperandInfo *route = RouteOperand(info);
        EXPECT_EQ(info.OperandCount, route != nullptr ? 1 : 0);
        EXPECT_EQ(emitter->HasRoute(), route != nullptr);
        if (route != nullptr) {
            EXPECT_EQ(emitter->RouteOperandOffset, int32_t(route->Offset));
        }
        // Only the never-called Nop is an instruction the machine refuses to run.
        EXPECT_EQ(IsRunnableOpcode(uint8_t(opcode)), emitter->Opcode != KVMOp::Nop);
    }
}

TEST(IntrinsicEmitters, NamedDescriptorsAreTheTableRows) {
    EXPECT_EQ(kIntrinsicEmitters.front(), &EmitOp_ReallocateMem_SLPP);
    EXPECT_EQ(EmitOp_Nop.Opcode, KVMOp::Nop);
    EXPECT_EQ(EmitOp_E_SLPDouble_Divide_SLDouble_SLPP.Opcode, KVMOp::E_SLPDouble_Divide_SLDouble_SLPP);
    EXPECT_EQ(EmitOp_E_SLPDouble_Divide_SLDouble_SLPP.RouteOperandOffset, 1);
    EXPECT_EQ(std::u16string(EmitOp_SL_CompareNENull_SLP.ListingName), u"SL_CompareNENull_SLP");
}

TEST(IntrinsicEmitters, EachIdMapsToTheEmitterOfItsRow) {
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::None), nullptr);
    for (int id = 1; id <= IntrinsicCount; ++id)
        EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId(id)), kIntrinsicEmitters[id - 1]);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::ReallocateMem_SLPP), &EmitOp_ReallocateMem_SLPP);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::E_SLPInt_Divide_SLInt_SLPP), &EmitOp_E_SLPInt_Divide_SLInt_SLPP);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::SLPBool_LogicalOr_SLBool_SLPP), &EmitOp_SLPBool_LogicalOr_SLBool_SLPP);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::Nop), &EmitOp_Nop);
}

}  // namespace
