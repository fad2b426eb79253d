/*
 * Turns one instruction of a code buffer into a line of text and moves the caller's cursor to the
 * next one, so repeated calls list a whole buffer. Once opcode and size are checked, a filler puts
 * the operands into a fixed row of slots, which the formatting functions print from left to right.
 * Fillers work from the opcode table unless a short override list names another one for the
 * opcode. A filler with operands to show must use the first slot, which decides whether brackets
 * are printed.
 */
#include "output/Disasm.h"

#include <cstring>

#include "core/Kexceptions.h"
#include "vm/NativeSignature.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

// ---- Numbers and names as text ----------------------------------------------------------------

template <class T> UString NumberText(T value, int (*toText)(T, char16_t *) noexcept) {
    // The longest results take 20 units, as in -9223372036854775808; the converter's return value
    // serves as the length.
    char16_t units[24];
    return UString(units, toText(value, units));
}

UString DoubleText(double value) {
    UString text;
    // %lg keeps six significant digits: 0.12345678 is listed as 0.123457, so the text may not read
    // back as the same value.
    text.Format(u"%lg", value);
    return text;
}

// The table's names are ASCII.
UString AsciiText(const char *text) {
    char16_t units[80];
    const size_t length = std::strlen(text);
    // One unit is kept spare: 79 characters pass, 80 throw.
    if (length >= sizeof units / sizeof units[0]) throw EKInternalError(u"Listing name too long");
    for (size_t i = 0; i < length; ++i) units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return UString(units, static_cast<int>(length));
}

UString ValueText(const KFormatDisasmParam::KValue &value) {
    // The index doubles as the display type, so the order of the variant's alternatives must match
    // DisasmParamType. An empty slot has index 0, matches no case and reaches the throw below.
    switch (static_cast<DisasmParamType>(value.index())) {
    case DisasmParamType::Int32:
        return NumberText(std::get<int32_t>(value), IntToText);
    case DisasmParamType::UInt32:
        return NumberText(std::get<uint32_t>(value), UIntToText);
    case DisasmParamType::Int64:
        return NumberText(std::get<int64_t>(value), Int64ToText);
    case DisasmParamType::UInt64:
        return NumberText(std::get<uint64_t>(value), UInt64ToText);
    case DisasmParamType::Double:
        return DoubleText(std::get<double>(value));
    case DisasmParamType::Bool:
        return UString(std::get<bool>(value) ? u"true" : u"false");
    case DisasmParamType::String:
        return UString(u"\"") + std::get<UString>(value) + UString(u"\"");
    }
    throw EKUnexpectedExecutionPoint();
}

// The low 32 bits of an integer value: a distance in the code.
uint32_t LowWord(const KFormatDisasmParam::KValue &value) {
    return std::visit(
        [](const auto &v) -> uint32_t {
            using V = std::decay_t<decltype(v)>;
            // Negative distances wrap modulo 2^32: -20 becomes 4294967276, which added to offset
            // 100 gives 80. A bool, double, string or empty value counts as 0.
            if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) return static_cast<uint32_t>(v);
            return 0;
        },
        value);
}

// ---- Operands read from the opcode table ------------------------------------------------------

KFormatDisasmParam::KValue ReadOperand(const uint8_t *op, const KVMOperandInfo &operand) {
    // Operand offsets count from the opcode byte. 16-bit fields are widened to 32 bits below,
    // signed ones with their sign.
    const uint8_t *field = op + operand.Offset;
    switch (operand.Type) {
    case KVMOperandType::I16:
        return int32_t{ReadI16(field)};
    case KVMOperandType::U16:
        return uint32_t{ReadU16(field)};
    case KVMOperandType::I32:
        return ReadI32(field);
    case KVMOperandType::U32:
        return ReadU32(field);
    case KVMOperandType::F64:
        return ReadF64(field);
    }
    throw EKUnexpectedExecutionPoint();
}

bool LeadsSomewhere(const KVMOperandInfo &operand) {
    return operand.Kind == KVMOperandKind::Code || operand.Kind == KVMOperandKind::Route;
}

// The row's operands in table order, the exception route last.
void FillFromTable(const uint8_t *op, uint32_t, KFormatDisasmParams &slots) {
    const KVMOpInfo &info = kVMOpTable[*op];
    int slot = 0;
    // Two passes move routes behind the other operands and keep the order within both groups: a
    // row of route, first, second fills the slots as first, second, route. A row must not have
    // more operands than there are slots.
    for (bool routes : {false, true}) {
        for (int i = 0; i < info.OperandCount; ++i) {
            const KVMOperandInfo &operand = info.Operands[i];
            if ((operand.Kind == KVMOperandKind::Route) != routes) continue;
            slots[slot++] = {AsciiText(operand.Name), ReadOperand(op, operand), LeadsSomewhere(operand)};
        }
    }
}

// ---- Instructions listed otherwise than their row ---------------------------------------------

void FillPushBool(const uint8_t *op, uint32_t, KFormatDisasmParams &slots) {
    // The whole 32-bit field is tested, so 2 is listed as true just like 1.
    slots[0] = {u"Value", ReadI32(op + KVMOp_PushBool::Value) != 0};
}

// Its operand, the parameters' stack size, is not shown.
void FillNothing(const uint8_t *, uint32_t, KFormatDisasmParams &) {}

const char16_t *NativeTypeWord(KNativeType type) {
    switch (type) {
    case KNativeType::Void:
        return u"void";
    case KNativeType::Char:
        return u"char";
    case KNativeType::Int:
        return u"int";
    case KNativeType::Double:
        return u"double";
    case KNativeType::Bool:
        return u"bool";
    case KNativeType::Pointer:
        return u"pointer";
    case KNativeType::Struct:
        return u"struct:";
    }
    return u"";
}

UString NativeValueText(const KNativeValue &value) {
    UString text(NativeTypeWord(value.Type));
    if (value.Type == KNativeType::Struct) text += NumberText(value.Size, UIntToText);
    return text;
}

// "int(char, struct:12)": the result, then the parameters.
UString SignatureText(const KNativeSignature &signature) {
    UString text = NativeValueText(signature.Result) + UString(u"(");
    for (size_t i = 0; i < signature.Params.size(); ++i) {
        if (i > 0) text += u", ";
        text += NativeValueText(signature.Params[i]);
    }
    return text + UString(u")");
}

// CheckedSize has already decoded this record against the rest of the code; here it is decoded
// again within its own size. The signature is stored as a string value, so the line shows it in
// quotes.
void FillCallLibrary(const uint8_t *op, uint32_t size, KFormatDisasmParams &slots) {
    const KNativeSignature signature = DecodeCallLibrary(op, size);
    slots[0] = {u"OpSize", signature.OpSize};
    slots[1] = {u"CallingStackSize", signature.StackSize};
    slots[2] = {u"ParamsCount", static_cast<uint32_t>(signature.Params.size())};
    slots[3] = {u"MethodSignature", SignatureText(signature)};
}

using KOperandFiller = void (*)(const uint8_t *op, uint32_t size, KFormatDisasmParams &slots);

struct KListingOverride {
    KVMOp Op;
    KOperandFiller Fill;
};

const KListingOverride kListingOverrides[] = {
    {KVMOp::PushBool, FillPushBool},
    {KVMOp::ReturnThrow, FillNothing},
    {KVMOp::CallLibrary, FillCallLibrary},
};

KOperandFiller FillerOf(uint8_t op) {
    for (const KListingOverride &entry : kListingOverrides)
        if (VMOpByte(entry.Op) == op) return entry.Fill;
    return FillFromTable;
}

// ---- The walk -----------------------------------------------------------------------------------

[[noreturn]] void ThrowInvalidOpcode(uint8_t op) {
    throw KException(UString(u"Invalid opcode (") + NumberText(uint32_t{op}, UIntToText) + UString(u")"));
}

// The size of the instruction at `op`, of which `available` bytes are code; throws when it does
// not fit.
uint32_t CheckedSize(const uint8_t *op, uint64_t available) {
    // A CallLibrary record varies in length, so its size comes from decoding it, with the
    // remaining bytes as the limit. Other opcodes have a fixed size in the table.
    if (*op == VMOpByte(KVMOp::CallLibrary)) return DecodeCallLibrary(op, available).OpSize;
    const uint32_t size = kVMOpSize[*op];
    if (size > available)
        throw KException(UString(u"Instruction ") + UString(kVMOpTable[*op].Name16) +
                         UString(u" reaches past the end of the code"));
    return size;
}

}  // namespace

UString FormatDisasm(const uint8_t *&cursor, const uint8_t *codeBase, const uint8_t *codeEnd) {
    if (cursor >= codeEnd) throw KException(u"No instruction at the end of the code");
    const uint8_t *op = cursor;
    // The opcode is tested before it indexes the size and name tables, and the size before the
    // operand fields are read.
    if (!IsRunnableOpcode(*op)) ThrowInvalidOpcode(*op);
    const uint32_t size = CheckedSize(op, static_cast<uint64_t>(codeEnd - op));
    // Moved after the checks, so a refused instruction leaves the cursor on itself.
    cursor += size;

    KFormatDisasmParams slots;
    FillerOf (*op)(op, size, slots);
    return FormatDisasmLine(op, codeBase, UString(kVMOpTable[*op].Name16), slots);
}

UString FormatDisasmLine(const uint8_t *instruction, const uint8_t *codeBase, const UString &listingName,
                         const KFormatDisasmParams &params) {
    const auto offset = static_cast<int32_t>(instruction - codeBase);
    const bool bracketed = !params[0].Name.IsEmpty();
    UString line = FormatDisasmOffset(u"%7d:", offset);
    line += u"  ";
    line += listingName;
    if (bracketed) line += u" ( ";
    // An unused slot returns empty text before its separator is added, so no stray commas follow
    // the last operand.
    for (int i = 0; i < kDisasmSlotCount; ++i) line += FormatDisasmParam(params[i], offset, i > 0);
    if (bracketed) line += u" )";
    return line;
}

UString FormatDisasmParam(const KFormatDisasmParam &param, int32_t offset, bool withSeparator) {
    if (param.Name.IsEmpty()) return UString();
    UString text = FormatDisasmParamValue(param, withSeparator);
    if (param.ShowsTarget) {
        // Distances count from the start of the instruction, not from its end: at offset 200 a
        // value of 24 leads to 224.
        const uint32_t target = static_cast<uint32_t>(offset) + LowWord(param.Value);
        text += u"(";
        text += NumberText(target, UIntToText);
        text += u":)";
    }
    return text;
}

UString FormatDisasmParamValue(const KFormatDisasmParam &param, bool withSeparator) {
    UString text(withSeparator ? u", " : u"");
    text += param.Name;
    text += u" = ";
    text += ValueText(param.Value);
    return text;
}
