// The intrinsic emitter descriptors agree with the instruction set: the right instructions, their
// listing names, lengths and route operands; each intrinsic id maps to the emitter of its row.
#include <gtest/gtest.h>

#include <string>

#include "codegen/code/IntrinsicEmitters.h"

namespace {

// The opcodes of the built-in operations, written out independently of Intrinsics.def.
constexpr int kExpectedOpcodes[] = {
    2,   3,   55,  56,  106, 107, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122,
    123, 124, 127, 128, 129, 130, 131, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145,
    146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165,
    166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 186,
};

bool IsDivision(int opcode) { return opcode >= 141 && opcode <= 144; }

TEST(IntrinsicEmitters, EveryDescriptorAgreesWithTheInstructionSet) {
    ASSERT_EQ(IntrinsicEmitterCount, 78);
    ASSERT_EQ(std::size(kExpectedOpcodes), kIntrinsicEmitters.size());
    for (size_t i = 0; i < kIntrinsicEmitters.size(); ++i) {
        const KIntrinsicEmitter &emitter = *kIntrinsicEmitters[i];
        const int opcode = VMOpByte(emitter.Opcode);
        SCOPED_TRACE(opcode);
        EXPECT_EQ(opcode, kExpectedOpcodes[i]);
        const KVMOpInfo &info = kVMOpTable[opcode];
        ASSERT_NE(info.Name, nullptr);
        EXPECT_EQ(std::u16string(emitter.ListingName), std::u16string(info.Name16));
        EXPECT_EQ(emitter.Length, IsDivision(opcode) ? 8u : 1u);
        EXPECT_EQ(emitter.Length, info.Size);
        EXPECT_EQ(emitter.HasRoute(), IsDivision(opcode));
        if (emitter.HasRoute()) {
            EXPECT_EQ(emitter.RouteOperandOffset, 1);
            ASSERT_GE(info.OperandCount, 1);
            EXPECT_EQ(info.Operands[0].Kind, KVMOperandKind::Route);
            EXPECT_EQ(info.Operands[0].Offset, 1);
        }
        // Only the never-called Nop is an instruction the machine refuses to run.
        EXPECT_EQ(IsRunnableOpcode(uint8_t(opcode)), opcode != 186);
    }
}

TEST(IntrinsicEmitters, NamedDescriptorsAreTheTableRows) {
    EXPECT_EQ(kIntrinsicEmitters.front(), &EmitOp_ReallocateMem_SLPP);
    EXPECT_EQ(kIntrinsicEmitters.back(), &EmitOp_Nop);
    EXPECT_EQ(EmitOp_Nop.Opcode, KVMOp::Nop);
    EXPECT_EQ(EmitOp_E_SLPDouble_Divide_SLDouble_SLPP.Opcode, KVMOp::E_SLPDouble_Divide_SLDouble_SLPP);
    EXPECT_EQ(std::u16string(EmitOp_SL_CompareNENull_SLP.ListingName), u"SL_CompareNENull_SLP");
}

TEST(IntrinsicEmitters, EachIdMapsToTheEmitterOfItsRow) {
    ASSERT_EQ(IntrinsicCount, 78);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::None), nullptr);
    for (int id = 1; id <= IntrinsicCount; ++id)
        EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId(id)), kIntrinsicEmitters[id - 1]);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::ReallocateMem_SLPP), &EmitOp_ReallocateMem_SLPP);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::E_SLPInt_Divide_SLInt_SLPP), &EmitOp_E_SLPInt_Divide_SLInt_SLPP);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::SLPBool_LogicalOr_SLBool_SLPP), &EmitOp_SLPBool_LogicalOr_SLBool_SLPP);
    EXPECT_EQ(IntrinsicEmitterOf(KIntrinsicId::Nop), &EmitOp_Nop);
}

}  // namespace
