// The opcode table: every instruction's number, name and size, the invalid opcodes, and the
// operand layouts that differ from the common pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

// Checks the instruction table against a second list typed in by hand, so that a slip in one of
// them shows up as a difference. The comparison goes both ways: listed numbers must match in name
// and size, and the remaining numbers must be empty. Further tests walk the operand descriptions
// for bytes that overlap or run past the instruction, pin single layouts, and check how the length
// of an instruction is found in code. They only read constant tables and a local buffer, so they
// need no machine and can run in any order.
struct KExpectedOp {
    // The opcode byte, used directly as an index into the tables. The numbers have gaps: 0 and 11
    // are not in the list.
    int Number;
    // The exact spelling matters, odd ones such as "PushCallVirtualAdress" included, since the
    // test compares the text.
    const char *Name;
    // Length in bytes with the opcode byte counted in: 1 means an instruction without operands.
    int Size;  // 0: the size is the instruction's OpSize operand
};

// Written out independently of Opcodes.def.
const KExpectedOp kExpected[] = {
    {1, "AllocateObject_PushRef", 8},
    {2, "ReallocateMem_SLPP", 1},
    {3, "FreeMem", 1},
    {4, "BPOffDrf_SetDP", 8},
    {5, "BPOffDrfOff_SetDP", 12},
    {6, "BPOff_SetDP", 8},
    {7, "SPOff_SetDP", 8},
    {8, "E_DPDrfNN_SetDP", 8},
    {9, "E_DPDrfNN_Off_SetDP", 12},
    {10, "DPOff_SetDP", 8},
    {12, "E_SLDrfDrfNN_SetDP", 8},
    {13, "E_SLDrfNN_SetDP", 8},
    {14, "E_SLDrfNN_Off_SetDP", 12},
    {15, "SLP_SLIntMultiplyOff_SetDP", 8},
    {16, "SLP_SLIntMultiplyOff_SLP", 8},
    {17, "SLP_SLIntMultiplyMinusOff_SLP", 8},
    {18, "SLP_SLSubtractDivide_SLP", 8},
    {19, "SLPtr_SetDP", 1},
    {20, "SLPPtr_SetDP", 1},
    {21, "E_DPDrfNN_Push", 8},
    {22, "E_DPDrfNN_PushRef", 8},
    {23, "E_DPDrfNNOff_PushRef", 12},
    {24, "DPDrf_SafePushRef", 1},
    {25, "DP_PushRef", 1},
    {26, "DPOff_PushRef", 8},
    {27, "DP_Push", 1},
    {28, "DPOff_Push", 8},
    {29, "BPOffDrf_Push", 8},
    {30, "BPOffDrfOff_Push", 12},
    {31, "SPOff_PushAddr", 8},
    {32, "DestructorTail_2", 1},
    {33, "E_DestructorTail_2", 8},
    {34, "DPDrf_SafeAssignRef2Ref_SLDrf_1", 1},
    {35, "SLDrf_SafeAssignRef2Ref_SLPDrf_1", 1},
    {36, "DP_AssignRef2Ref_SLDrf_1", 1},
    {37, "DP_AssignRef_SL", 1},
    {38, "DPDrf_SafeAssignRef_SLP", 1},
    {39, "DP_AssignRef_SLP", 1},
    {40, "SL_Assign2Ref_SLPDrf__SL_Nulling_1", 1},
    {41, "Null_Assign2Ref_SLDrf_1", 1},
    {42, "Null_Assign_SLDrf", 1},
    {43, "DP_Assign_SLP", 1},
    {44, "E_DPDrfNN_Assign_SLP", 8},
    {45, "SPOff_MemMove_SPOff", 16},
    {46, "BPOffDrf_MovePush", 8},
    {47, "SPOff_MemCopy_SPOff", 16},
    {48, "SPOffDrf_Copy_SPOff", 12},
    {49, "SPOff_Copy_SPOffDrf", 12},
    {50, "SPOff_MemCopy_PrevDrf", 8},
    {51, "SLInt_Copy_PrevDrf", 1},
    {52, "DPDrf_MemCopy_SLDrfDrf", 8},
    {53, "SLDrf_MemCopy_SLPDrf", 8},
    {54, "DP_MemCopy_SLP", 8},
    {55, "SLPPDrf_MemMoveSLInt_SLPDrf", 1},
    {56, "Nulling_SLPPDrf_SLPInt", 1},
    {57, "DP_PushMem", 8},
    {58, "Push", 8},
    {59, "PushNulls", 8},
    {60, "PushChar", 4},
    {61, "PushInt", 8},
    {62, "PushDouble", 16},
    {63, "PushStringRef", 8},
    {64, "PushBool", 8},
    {65, "RemoveBool", 1},
    {66, "E_RemoveBool", 8},
    {67, "AssemblyOff_Assign_DP", 8},
    {68, "AssemblyOffRtti_Init_BPOffDrfObj", 12},
    {69, "AssemblyOffRtti_Init_BPOffDrf_OffObj", 16},
    {70, "AssemblyOff_Push", 8},
    {71, "AssemblyOff_PushRef", 8},
    {72, "Pop_DP", 1},
    {73, "DPOffSafeDrf_IncRefCatcher", 8},
    {74, "DPOff_IncObjCatcher", 8},
    {75, "SL_Inc", 8},
    {76, "DPOffSafeDrf_DecRefCatcher_1", 8},
    {77, "SLSafeDrfOff_DecObjCatcher__SL_Remove_1", 8},
    {78, "E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1", 12},
    {79, "SL_Remove", 1},
    {80, "E_SL_Remove", 8},
    {81, "SL_SafeRefRemove_1", 1},
    {82, "E_SL_SafeRefRemove_1", 8},
    {83, "BPOffDrf_SafeRefRemove_1", 8},
    {84, "Remove", 8},
    {85, "E_Remove", 12},
    {86, "Call", 8},
    {87, "PushCallAddress", 8},
    {88, "E_ExceptionJump", 8},
    {89, "E_Throw", 8},
    {90, "Catch", 8},
    {91, "Exception_PushHide", 1},
    {92, "Exception_Pop", 1},
    {93, "Exception_Drop", 1},
    {94, "Exception_Is", 8},
    {95, "CallVirtual", 12},
    {96, "PushCallVirtualAdress", 8},
    {97, "CallLibrary", 0},
    {98, "Return", 1},
    {99, "ReturnThrow", 8},
    {100, "E_PrepareCallEvent", 16},
    {101, "ShortJump", 4},
    {102, "Jump", 8},
    {103, "NoExceptionJump", 8},
    {104, "SLBoolDrf_FalseJump__Remove", 8},
    {105, "E_SLBoolDrf_FalseJump__Remove", 12},
    {106, "SLPRef_Is_SLRtti_SLPP", 1},
    {107, "SLRef_2Rtti_SLPRef", 1},
    {108, "E_DPDrfObj_Cast", 12},
    {109, "SLInt_CastDouble_SLP", 1},
    {110, "SLDouble_CastInt_SLP", 1},
    {111, "SLChar_CastInt_SLP", 1},
    {112, "SLInt_CastChar_SLP", 1},
    {113, "SLChar_CastString_SLP", 1},
    {114, "SLCharPtr_CastString_SLP", 1},
    {115, "SLInt_CastString_SLP", 1},
    {116, "SLDouble_CastString_SLP", 1},
    {117, "SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP", 1},
    {118, "SLBool_Not_SLP", 1},
    {119, "SLInt_Negative_SLP", 1},
    {120, "SLDouble_Negative_SLP", 1},
    {121, "DPDrf_IntInc", 1},
    {122, "DPDrf_DoubleInc", 1},
    {123, "DPDrf_IntDec", 1},
    {124, "DPDrf_DoubleDec", 1},
    {125, "DPDrf_IntAddValue", 8},
    {126, "DPDrf_IntSubtractValue", 8},
    {127, "SLPInt_Add_SLInt_SLPP", 1},
    {128, "SLPInt_Add_SLDouble_SLPP", 1},
    {129, "SLPDouble_Add_SLInt_SLPP", 1},
    {130, "SLPDouble_Add_SLDouble_SLPP", 1},
    {131, "SLPString_Add_SLString_SLPP", 1},
    {132, "SLPString_Append_SLString", 1},
    {133, "SLPInt_Subtract_SLInt_SLPP", 1},
    {134, "SLPInt_Subtract_SLDouble_SLPP", 1},
    {135, "SLPDouble_Subtract_SLInt_SLPP", 1},
    {136, "SLPDouble_Subtract_SLDouble_SLPP", 1},
    {137, "SLPInt_Multiply_SLInt_SLPP", 1},
    {138, "SLPInt_Multiply_SLDouble_SLPP", 1},
    {139, "SLPDouble_Multiply_SLInt_SLPP", 1},
    {140, "SLPDouble_Multiply_SLDouble_SLPP", 1},
    {141, "E_SLPInt_Divide_SLInt_SLPP", 8},
    {142, "E_SLPInt_Divide_SLDouble_SLPP", 8},
    {143, "E_SLPDouble_Divide_SLInt_SLPP", 8},
    {144, "E_SLPDouble_Divide_SLDouble_SLPP", 8},
    {145, "SLPChar_CompareE_SLChar_SLPP", 1},
    {146, "SLPInt_CompareE_SLInt_SLPP", 1},
    {147, "SLPInt_CompareE_SLDouble_SLPP", 1},
    {148, "SLPDouble_CompareE_SLInt_SLPP", 1},
    {149, "SLPDouble_CompareE_SLDouble_SLPP", 1},
    {150, "SLPBool_CompareE_SLBool_SLPP", 1},
    {151, "SL_CompareENull_SLP", 1},
    {152, "SLPStr_CompareE_SLStr_SLPP", 1},
    {153, "SLPChar_CompareNE_SLChar_SLPP", 1},
    {154, "SLPInt_CompareNE_SLInt_SLPP", 1},
    {155, "SLPInt_CompareNE_SLDouble_SLPP", 1},
    {156, "SLPDouble_CompareNE_SLInt_SLPP", 1},
    {157, "SLPDouble_CompareNE_SLDouble_SLPP", 1},
    {158, "SLPBool_CompareNE_SLBool_SLPP", 1},
    {159, "SL_CompareNENull_SLP", 1},
    {160, "SLPStr_CompareNE_SLStr_SLPP", 1},
    {161, "SLPChar_CompareLE_SLChar_SLPP", 1},
    {162, "SLPInt_CompareLE_SLInt_SLPP", 1},
    {163, "SLPInt_CompareLE_SLDouble_SLPP", 1},
    {164, "SLPDouble_CompareLE_SLInt_SLPP", 1},
    {165, "SLPDouble_CompareLE_SLDouble_SLPP", 1},
    {166, "SLPChar_CompareGE_SLChar_SLPP", 1},
    {167, "SLPInt_CompareGE_SLInt_SLPP", 1},
    {168, "SLPInt_CompareGE_SLDouble_SLPP", 1},
    {169, "SLPDouble_CompareGE_SLInt_SLPP", 1},
    {170, "SLPDouble_CompareGE_SLDouble_SLPP", 1},
    {171, "SLPChar_CompareL_SLChar_SLPP", 1},
    {172, "SLPInt_CompareL_SLInt_SLPP", 1},
    {173, "SLPInt_CompareL_SLDouble_SLPP", 1},
    {174, "SLPDouble_CompareL_SLInt_SLPP", 1},
    {175, "SLPDouble_CompareL_SLDouble_SLPP", 1},
    {176, "SLPChar_CompareG_SLChar_SLPP", 1},
    {177, "SLPInt_CompareG_SLInt_SLPP", 1},
    {178, "SLPInt_CompareG_SLDouble_SLPP", 1},
    {179, "SLPDouble_CompareG_SLInt_SLPP", 1},
    {180, "SLPDouble_CompareG_SLDouble_SLPP", 1},
    {181, "SLPBool_LogicalAnd_SLBool_SLPP", 1},
    {182, "SLPBool_LogicalOr_SLBool_SLPP", 1},
    {183, "LazyLogicalAnd", 4},
    {184, "LazyLogicalOr", 4},
    {185, "ConditionalIf", 4},
    {186, "Nop", 1},
    {187, "PopupUnhandledException", 1},
    {188, "UnhandledExceptionExit", 1},
    {189, "NormalExit", 1},
};

// Adding, removing or renumbering an instruction needs the same change in kExpected; if only one
// side is changed, one of the two loops fails.
TEST(OpcodeTable, EveryInstructionHasItsNumberNameAndSize) {
    std::set<int> listed;
    for (const KExpectedOp &e : kExpected) {
        const KVMOpInfo &info = kVMOpTable[e.Number];
        // Fatal, because the name is compared next and a missing entry has none.
        ASSERT_NE(info.Name, nullptr) << e.Number;
        EXPECT_STREQ(info.Name, e.Name) << e.Number;
        EXPECT_EQ(info.Size, e.Size) << e.Name;
        // The sizes are also kept in a table of their own, and both must agree.
        EXPECT_EQ(kVMOpSize[e.Number], e.Size) << e.Name;
        listed.insert(e.Number);
    }
    // The other direction: an entry that kExpected does not know must not have a name, so an
    // instruction added only to the table is noticed here.
    for (int op = 0; op < kVMOpcodeCount; ++op) {
        if (!listed.count(op)) {
            EXPECT_EQ(kVMOpTable[op].Name, nullptr) << op;
        }
    }
}

// Nop is the special case: it has a number, a name and a size, but must not be accepted for
// execution. An unlisted number such as 11 has neither an instruction nor permission to run.
TEST(OpcodeTable, InvalidOpcodesAreTheUnlistedNumbersAndNop) {
    std::set<int> runnable;
    for (const KExpectedOp &e : kExpected) {
        // Compared as std::string, because comparing the two pointers would compare addresses and
        // not the text.
        if (std::string(e.Name) != "Nop") runnable.insert(e.Number);
    }
    for (int op = 0; op < kVMOpcodeCount; ++op) {
        // Goes through every number, so it finds both an instruction that is wrongly refused and
        // an unused number that is wrongly accepted.
        EXPECT_EQ(IsRunnableOpcode(static_cast<uint8_t>(op)), runnable.count(op) == 1) << op;
    }
    EXPECT_TRUE(IsRunnableOpcode(VMOpByte(KVMOp::ConditionalIf)));
    // Tells the two questions apart: Nop exists as an instruction although IsRunnableOpcode says
    // no.
    EXPECT_TRUE(HasInstruction(VMOpByte(KVMOp::Nop)));
}

// Marks each byte an operand occupies and fails when one is marked twice or lies outside the
// instruction. Unused bytes are allowed: PushChar has 4 bytes, with the opcode in byte 0 and its
// value in bytes 2 and 3, so byte 1 stays free.
TEST(OpcodeTable, OperandsLieInsideTheirInstructionWithoutOverlap) {
    // Bytes an operand of the given type occupies.
    auto width = [](KVMOperandType t) {
        // There is no default case, so a compiler that warns about unhandled enumerators can point
        // out a new operand type here.
        switch (t) {
        case KVMOperandType::I16:
        case KVMOperandType::U16:
            return 2;
        case KVMOperandType::I32:
        case KVMOperandType::U32:
            return 4;
        case KVMOperandType::F64:
            return 8;
        }
        // Reached only by a value outside the cases above. A width of 0 would mark nothing, so a
        // new type needs its own case to be checked.
        return 0;
    };
    for (int op = 0; op < kVMOpcodeCount; ++op) {
        const KVMOpInfo &info = kVMOpTable[op];
        // Numbers without an instruction have no operands to check.
        if (!info.Name) continue;
        // CallLibrary has size 0 in the table because its length varies. Its described operands
        // must fit into the fixed part, which the entries follow.
        const int size = info.Size ? info.Size : static_cast<int>(kCallLibraryFixedSize);
        std::vector<bool> used(size, false);
        // Byte 0 is the opcode itself, so an operand at offset 0 counts as an overlap.
        used[0] = true;
        for (int i = 0; i < info.OperandCount; ++i) {
            const KVMOperandInfo &operand = info.Operands[i];
            for (int b = 0; b < width(operand.Type); ++b) {
                // Fatal and placed before the accesses to `used`, which would otherwise go past
                // the end of the vector.
                ASSERT_LT(operand.Offset + b, size) << info.Name << " " << operand.Name;
                EXPECT_FALSE(used[operand.Offset + b]) << info.Name << " " << operand.Name;
                used[operand.Offset + b] = true;
            }
        }
    }
}

// These rows are written by hand for layouts that a change to the common pattern could easily
// disturb. A wrong offset would make the machine read the right instruction with the wrong
// operand.
TEST(OpcodeTable, SpecialOperandLayouts) {
    struct Case {
        KVMOp Op;
        // Looked up by name within its instruction. The name says nothing about the width:
        // "ShortJump" is 16 bits wide in ShortJump, but 32 bits in the two FalseJump instructions.
        const char *Operand;
        // Counted from the opcode byte, so no operand can have 0 here.
        int Offset;
        KVMOperandType Type;
        // What the value refers to, independent of its width: E_DPDrfObj_Cast has two 32-bit
        // operands, one of kind Image and one of kind Route.
        KVMOperandKind Kind;
    };
    // Three patterns to note: 16-bit operands start at offset 2, the double of PushDouble starts
    // at 8 and fills the 16 bytes to the end, and the operand of E_Throw follows the opcode
    // directly at offset 1, so it is not aligned and takes bytes 1 to 4.
    const Case cases[] = {
        {KVMOp::PushChar, "Value", 2, KVMOperandType::U16, KVMOperandKind::Value},
        {KVMOp::ConditionalIf, "Jump", 2, KVMOperandType::I16, KVMOperandKind::Code},
        {KVMOp::LazyLogicalAnd, "Jump", 2, KVMOperandType::I16, KVMOperandKind::Code},
        {KVMOp::ShortJump, "ShortJump", 2, KVMOperandType::I16, KVMOperandKind::Code},
        {KVMOp::SLBoolDrf_FalseJump__Remove, "ShortJump", 4, KVMOperandType::I32, KVMOperandKind::Code},
        {KVMOp::E_SLBoolDrf_FalseJump__Remove, "ShortJump", 8, KVMOperandType::I32, KVMOperandKind::Code},
        {KVMOp::E_DPDrfObj_Cast, "ExceptionJump", 8, KVMOperandType::U32, KVMOperandKind::Route},
        {KVMOp::E_DPDrfObj_Cast, "AssemblyOff", 4, KVMOperandType::I32, KVMOperandKind::Image},
        {KVMOp::E_Throw, "ExceptionJump", 1, KVMOperandType::U32, KVMOperandKind::Route},
        {KVMOp::Call, "AssemblyDelta", 4, KVMOperandType::I32, KVMOperandKind::Code},
        {KVMOp::PushDouble, "Value", 8, KVMOperandType::F64, KVMOperandKind::Value},
        {KVMOp::ReturnThrow, "ParametersStackSize", 4, KVMOperandType::I32, KVMOperandKind::Value},
        {KVMOp::CallLibrary, "OpSize", 8, KVMOperandType::U32, KVMOperandKind::Value},
        {KVMOp::CallLibrary, "EntryCount", 20, KVMOperandType::U32, KVMOperandKind::Value},
    };
    for (const Case &c : cases) {
        const KVMOperandInfo *operand = FindOperand(c.Op, c.Operand);
        // Fatal, since the pointer is used next; the message names the operand that was not found.
        ASSERT_NE(operand, nullptr) << VMOpInfo(c.Op).Name << " " << c.Operand;
        EXPECT_EQ(operand->Offset, c.Offset) << VMOpInfo(c.Op).Name;
        EXPECT_EQ(operand->Type, c.Type) << VMOpInfo(c.Op).Name;
        EXPECT_EQ(operand->Kind, c.Kind) << VMOpInfo(c.Op).Name;
    }
    // The named constants that code uses to reach operands must agree with the table checked
    // above. Being static, these checks stop the build and not just the test.
    static_assert(KVMOp_PushChar::Value == 2 && KVMOp_PushChar::OpLength == 4);
    static_assert(KVMOp_E_DPDrfObj_Cast::ExceptionJump == 8);
    // Each name also exists in UTF-16; wrapping it in a string compares the text and not the
    // pointer.
    EXPECT_EQ(std::u16string(VMOpInfo(KVMOp::NormalExit).Name16), u"NormalExit");
}

// Three cases share one buffer: a length read from the code, a length from the table, and no
// instruction at all.
TEST(OpcodeTable, InstructionSizeReadsOpSizeOfCallLibrary) {
    uint8_t code[32] = {};
    code[0] = VMOpByte(KVMOp::CallLibrary);
    // OpSize lies at offset 8 and covers the whole instruction, here the full buffer of 32 bytes.
    WriteU32(code + KVMOp_CallLibrary::OpSize, 32);
    EXPECT_EQ(VMInstructionSize(code), 32u);
    // Only the opcode changes. The 32 is still in the buffer, so a result of 4 shows that the
    // operand is not consulted for an instruction of fixed size.
    code[0] = VMOpByte(KVMOp::PushChar);
    EXPECT_EQ(VMInstructionSize(code), 4u);
    code[0] = 0;  // no instruction has the number 0
    // Zero means that there is no instruction. Code that steps from one instruction to the next
    // must check for it, or it would stay on the same byte forever.
    EXPECT_EQ(VMInstructionSize(code), 0u);
}

}  // namespace
