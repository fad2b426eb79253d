// The instruction listing: exact lines for instructions of every operand shape, the invalid and
// damaged instructions that stop a walk, and the cursor steps of the whole opcode table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "output/Disasm.h"
#include "support/OpcodeNumbers.h"
#include "support/ThrownText.h"
#include "support/UText.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

// One instruction's bytes, all zero but those set.
struct KInstr {
    std::vector<uint8_t> Bytes;

    // The size is the caller's choice and not looked up in the opcode table, which lets a test
    // build an instruction that is too short.
    KInstr(KVMOp op, size_t size) : Bytes(size, 0) { Bytes[0] = VMOpByte(op); }
    // Takes the bytes as they are, for opcodes without a KVMOp name and for cases that spell out
    // the encoding.
    explicit KInstr(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}
    // The setters take offsets from the instruction's first byte and return the object, so that
    // calls can be chained. Offsets need not be aligned: exception jumps are written at byte 1.
    KInstr &U16(uint32_t at, uint16_t v) {
        return Put(
            at, [&](uint8_t *p) { WriteU16(p, v); }, 2);
    }
    KInstr &I16(uint32_t at, int16_t v) {
        return Put(
            at, [&](uint8_t *p) { WriteI16(p, v); }, 2);
    }
    KInstr &U32(uint32_t at, uint32_t v) {
        return Put(
            at, [&](uint8_t *p) { WriteU32(p, v); }, 4);
    }
    KInstr &I32(uint32_t at, int32_t v) {
        return Put(
            at, [&](uint8_t *p) { WriteI32(p, v); }, 4);
    }
    KInstr &F64(uint32_t at, double v) {
        return Put(
            at, [&](uint8_t *p) { WriteF64(p, v); }, 8);
    }

private:
    // A field that passes the end first grows the record with zeros: a 4-byte value at 8 makes an
    // 8-byte record 12 bytes long. The resize comes before data() is taken, since it may move the
    // storage.
    template <class F> KInstr &Put(uint32_t at, F write, uint32_t width) {
        if (Bytes.size() < at + width) Bytes.resize(at + width, 0);
        write(Bytes.data() + at);
        return *this;
    }
};

// A code buffer holding `instr` at `offset`, zero bytes before it and nothing after it.
struct KCode {
    std::vector<uint8_t> Bytes;
    size_t Offset;

    // The leading zeros are there only to give the instruction its position, which the formatter
    // derives from the distance between the cursor and the start of the buffer.
    KCode(const KInstr &instr, size_t offset) : Bytes(offset, 0), Offset(offset) {
        Bytes.insert(Bytes.end(), instr.Bytes.begin(), instr.Bytes.end());
    }
    const uint8_t *Start() const { return Bytes.data() + Offset; }
    const uint8_t *End() const { return Bytes.data() + Bytes.size(); }

    // The line; the cursor must end right behind the instruction.
    std::u16string List() const {
        // FormatDisasm takes the cursor by reference and advances it, so a local copy is passed
        // and compared afterwards.
        const uint8_t *cursor = Start();
        const UString line = FormatDisasm(cursor, Bytes.data(), End());
        EXPECT_EQ(cursor, End());
        return Text(line);
    }
    // The error's text; the cursor must not move.
    std::string Refusal() const {
        // If nothing is thrown the text is "<nothing thrown>", which fails a comparison with an
        // expected message.
        const uint8_t *cursor = Start();
        const std::string text = ThrownText<KException>([&] { FormatDisasm(cursor, Bytes.data(), End()); });
        EXPECT_EQ(cursor, Start());
        return text;
    }
};

// A CallLibrary record with the given type codes (the result's first) and struct sizes.
KInstr CallLibrary(std::vector<uint32_t> codes, std::vector<uint32_t> structSizes, uint32_t stackSize) {
    // The fixed part is 24 bytes, so {3, 2, 7} with one struct size gives 24 + 4 * 4 = 40, the
    // OpSize in the listing.
    const uint32_t size = kCallLibraryFixedSize + 4 * uint32_t(codes.size() + structSizes.size());
    KInstr instr(KVMOp::CallLibrary, size);
    // EntryCount covers the result and the parameters but not the struct sizes. The listing shows
    // one less as ParamsCount: three codes give 2.
    instr.U32(KVMOp_CallLibrary::OpSize, size)
        .U32(KVMOp_CallLibrary::CallingStackSize, stackSize)
        .U32(KVMOp_CallLibrary::EntryCount, uint32_t(codes.size()));
    // One running offset serves both loops, so the struct sizes follow the last type code
    // directly. Each code 7 in the list uses up the next size.
    uint32_t at = kCallLibraryFixedSize;
    for (uint32_t code : codes) instr.U32(at, code), at += 4;
    for (uint32_t s : structSizes) instr.U32(at, s), at += 4;
    return instr;
}

struct KLineCase {
    KInstr Instr;
    size_t Offset;
    std::u16string Line;
};

// A target in brackets is the instruction's position plus the operand: 37 + 52 = 89, and 50 - 6 =
// 44. Exception jumps are unsigned and wrap at 32 bits, so 4294967292 at 100 leads to 96. They are
// listed last even where their bytes come first. Bytes 36 04 read low byte first as 0x0436, which
// is 1078; a bool is true for any nonzero value tried here, such as 5; doubles show six
// significant digits.
TEST(FormatDisasm, ListsEachOperandShape) {
    const KLineCase cases[] = {
        {KInstr(KVMOp::FreeMem, 1), 5, u"      5:  FreeMem"},
        {KInstr(KVMOp::E_DPDrfNN_Off_SetDP, 12).U32(1, 52).I32(8, 8), 37,
         u"     37:  E_DPDrfNN_Off_SetDP ( Off = 8, ExceptionJump = 52(89:) )"},
        {KInstr(KVMOp::E_ExceptionJump, 8).U32(1, 0xFFFFFFFC), 100,
         u"    100:  E_ExceptionJump ( ExceptionJump = 4294967292(96:) )"},
        {KInstr(KVMOp::Jump, 8).I32(4, -6), 50, u"     50:  Jump ( Jump = -6(44:) )"},
        {KInstr(KVMOp::ShortJump, 4).I16(2, -6), 50, u"     50:  ShortJump ( ShortJump = -6(44:) )"},
        {KInstr(KVMOp::Call, 8).I32(4, 100), 8, u"      8:  Call ( AssemblyDelta = 100(108:) )"},
        {KInstr(KVMOp::BPOff_SetDP, 8).I32(4, -12), 0, u"      0:  BPOff_SetDP ( BPOff = -12 )"},
        {KInstr(KVMOp::AllocateObject_PushRef, 8).U32(4, 0xFFFFFFFF), 0,
         u"      0:  AllocateObject_PushRef ( Size = 4294967295 )"},
        {KInstr({0x3C, 0x00, 0x36, 0x04}), 0, u"      0:  PushChar ( Value = 1078 )"},
        {KInstr(KVMOp::PushChar, 4).U16(2, 0xFFFF), 0, u"      0:  PushChar ( Value = 65535 )"},
        {KInstr(KVMOp::PushBool, 8).I32(4, 5), 0, u"      0:  PushBool ( Value = true )"},
        {KInstr(KVMOp::PushBool, 8), 0, u"      0:  PushBool ( Value = false )"},
        {KInstr(KVMOp::PushDouble, 16).F64(8, 1.5), 0, u"      0:  PushDouble ( Value = 1.5 )"},
        {KInstr(KVMOp::PushDouble, 16).F64(8, 1e-5), 0, u"      0:  PushDouble ( Value = 1e-05 )"},
        {KInstr(KVMOp::PushDouble, 16).F64(8, -1234567.0), 0, u"      0:  PushDouble ( Value = -1.23457e+06 )"},
        {KInstr(KVMOp::ReturnThrow, 8).I32(4, 8), 0, u"      0:  ReturnThrow"},
        {KInstr(KVMOp::LazyLogicalAnd, 4).I16(2, 12), 40, u"     40:  LazyLogicalAnd ( Jump = 12(52:) )"},
        {KInstr(KVMOp::ConditionalIf, 4).I16(2, -40), 40, u"     40:  ConditionalIf ( Jump = -40(0:) )"},
        {KInstr(KVMOp::E_SLPInt_Divide_SLInt_SLPP, 8).U32(1, 28), 40,
         u"     40:  E_SLPInt_Divide_SLInt_SLPP ( ExceptionJump = 28(68:) )"},
        {KInstr(KVMOp::E_SLBoolDrf_FalseJump__Remove, 12).U32(1, 30).I32(8, -4), 20,
         u"     20:  E_SLBoolDrf_FalseJump__Remove ( ShortJump = -4(16:), ExceptionJump = 30(50:) )"},
        {KInstr(KVMOp::E_DPDrfObj_Cast, 12).I32(4, -300).U32(8, 16), 4,
         u"      4:  E_DPDrfObj_Cast ( AssemblyOff = -300, ExceptionJump = 16(20:) )"},
        {KInstr(KVMOp::AssemblyOffRtti_Init_BPOffDrf_OffObj, 16).I32(4, -8).I32(8, -16).I32(12, 4), 0,
         u"      0:  AssemblyOffRtti_Init_BPOffDrf_OffObj ( AssemblyOff = -8, BOOff = -16, Off = 4 )"},
        {KInstr(KVMOp::E_PrepareCallEvent, 16).U32(1, 24).I32(8, -4).U32(12, 8), 0,
         u"      0:  E_PrepareCallEvent ( EventThisOffset = -4, ResultSize = 8, ExceptionJump = 24(24:) )"},
        {KInstr(KVMOp::PushCallVirtualAdress, 8).U32(4, 3), 0, u"      0:  PushCallVirtualAdress ( Index = 3 )"},
        {CallLibrary({3, 2, 7}, {12}, 14), 0,
         u"      0:  CallLibrary ( OpSize = 40, CallingStackSize = 14, ParamsCount = 2, "
         u"MethodSignature = \"int(char, struct:12)\" )"},
        {CallLibrary({7, 4, 5, 6}, {6}, 16), 0,
         u"      0:  CallLibrary ( OpSize = 44, CallingStackSize = 16, ParamsCount = 3, "
         u"MethodSignature = \"struct:6(double, bool, pointer)\" )"},
        {CallLibrary({1}, {}, 0), 0,
         u"      0:  CallLibrary ( OpSize = 28, CallingStackSize = 0, ParamsCount = 0, MethodSignature = \"void()\" )"},
    };
    for (const KLineCase &c : cases) {
        // Names the opcode number in a failure message, as the loop gives no other hint of the
        // case.
        SCOPED_TRACE(std::to_string(c.Instr.Bytes[0]));
        EXPECT_EQ(KCode(c.Instr, c.Offset).List(), c.Line);
    }
}

// The position is right-aligned in seven columns. Seven digits just fill the field and eight push
// the rest of the line to the right, with no digit cut off.
TEST(FormatDisasm, WideOffsetsWidenTheField) {
    EXPECT_EQ(KCode(KInstr(KVMOp::FreeMem, 1), 12345678).List(), u"12345678:  FreeMem");
    EXPECT_EQ(KCode(KInstr(KVMOp::FreeMem, 1), 1234567).List(), u"1234567:  FreeMem");
}

TEST(FormatDisasm, RefusesWhatItCannotList) {
    for (int op : InvalidOpcodeSamples()) {
        SCOPED_TRACE(op);
        // Eight bytes are supplied so that the opcode, and not a shortage of bytes, is the reason
        // for the refusal.
        EXPECT_EQ(KCode(KInstr({uint8_t(op), 0, 0, 0, 0, 0, 0, 0}), 3).Refusal(),
                  "Invalid opcode (" + std::to_string(op) + ")");
    }
    // A CallLibrary whose OpSize is 0 would never move the walk on; one whose entries leave its
    // record would be read past its end.
    KInstr noSize = CallLibrary({3}, {}, 0);
    noSize.U32(KVMOp_CallLibrary::OpSize, 0);
    EXPECT_EQ(KCode(noSize, 0).Refusal(), "Invalid CallLibrary record: OpSize reaches outside the code");
    // The record holds 24 + 2 * 4 = 32 bytes, so an OpSize of 64 points behind the end of the
    // buffer.
    KInstr tooLong = CallLibrary({3, 3}, {}, 4);
    tooLong.U32(KVMOp_CallLibrary::OpSize, 64);
    EXPECT_EQ(KCode(tooLong, 0).Refusal(), "Invalid CallLibrary record: OpSize reaches outside the code");
    // Sizes and counts are consistent here; only the parameter's type code is wrong, so the walk
    // gets as far as reading the codes.
    KInstr badCode = CallLibrary({3, 9}, {}, 4);
    EXPECT_NE(KCode(badCode, 0).Refusal().find("invalid type code 9"), std::string::npos);

    // An instruction cut short by the end of the code.
    EXPECT_EQ(KCode(KInstr(KVMOp::PushDouble, 12), 0).Refusal(),
              "Instruction PushDouble reaches past the end of the code");
    std::vector<uint8_t> none;
    // A named variable is needed for the reference parameter. Cursor, start and end are all equal,
    // so there is no byte that could be read as an opcode.
    const uint8_t *cursor = none.data();
    EXPECT_EQ(ThrownText<KException>([&] { FormatDisasm(cursor, none.data(), none.data()); }),
              "No instruction at the end of the code");
}

TEST(FormatDisasm, StepsOverEveryOpcodeByItsTableSize) {
    for (int op = 0; op < kVMOpcodeCount; ++op) {
        SCOPED_TRACE(op);
        const KVMOpInfo &info = kVMOpTable[op];
        // Opcodes that cannot run must be refused too, but the wording is left open: the check is
        // only that something was thrown.
        if (!IsRunnableOpcode(uint8_t(op))) {
            EXPECT_NE(KCode(KInstr({uint8_t(op)}), 0).Refusal(), "<nothing thrown>");
            continue;
        }
        // CallLibrary carries its length in its own OpSize, so it gets the smallest record, a lone
        // void result of 28 bytes. The other opcodes take their table size with all operands zero.
        const KInstr instr =
            op == VMOpByte(KVMOp::CallLibrary) ? CallLibrary({1}, {}, 0) : KInstr(static_cast<KVMOp>(op), info.Size);
        // Followed by another instruction, which the cursor must reach exactly.
        KInstr twice = instr;
        // With a further byte behind the instruction, a step that is too long stays inside the
        // buffer and shows up as a wrong cursor distance.
        twice.Bytes.push_back(VMOpByte(KVMOp::FreeMem));
        KCode code(twice, 0);
        const uint8_t *cursor = code.Start();
        const std::u16string line = Text(FormatDisasm(cursor, code.Bytes.data(), code.End()));
        EXPECT_EQ(cursor - code.Start(), ptrdiff_t(instr.Bytes.size()));
        // The first 10 characters are the seven-column position, the colon and two spaces. Only
        // the name after them is compared; operands are left to the exact lines above.
        EXPECT_EQ(line.substr(0, 10 + std::u16string(info.Name16).size()), u"      0:  " + std::u16string(info.Name16));
    }
}

TEST(FormatDisasmParam, PrintsEachValueType) {
    struct KCase {
        KFormatDisasmParam Param;
        std::u16string Text;
    };
    // Values at the 64-bit limits must print in full, and quotes inside a string stay unescaped. A
    // slot with an empty name prints nothing, even though it holds a value.
    const KCase cases[] = {
        {{u"A", int64_t{-5000000000}}, u", A = -5000000000"},
        {{u"B", uint64_t{18446744073709551615u}}, u", B = 18446744073709551615"},
        {{u"C", UString(u"say \"hi\"")}, u", C = \"say \"hi\"\""},
        {{u"Jump", int32_t{-8}, true}, u", Jump = -8(92:)"},
        {{u"Length", uint32_t{8}}, u", Length = 8"},  // no target without a jump
        {{u"", int32_t{1}}, u""},
    };
    // The 100 is the instruction's position, from which the jump of -8 gets its target 92.
    for (const KCase &c : cases) EXPECT_EQ(Text(FormatDisasmParam(c.Param, 100, true)), c.Text);

    // An empty first slot leaves the line without brackets; no formatter fills slots so.
    KFormatDisasmParams slots;
    slots[1] = {u"X", int32_t{1}};
    // Passed as both cursor and start, so the position is 0.
    const uint8_t code[1] = {};
    EXPECT_EQ(Text(FormatDisasmLine(code, code, u"Name", slots)), u"      0:  Name, X = 1");

    // The slot has a name, so it does not count as empty, but it holds no value of a printable
    // type; that must throw instead of printing a blank.
    const KFormatDisasmParam valueless{u"V", std::monostate{}};
    EXPECT_EQ(ThrownText<KException>([&] { FormatDisasmParamValue(valueless, false); }), "Unexpected execution point");
}

}  // namespace
