// The instruction listing: one instruction of a code buffer as one line of text, built from the
// opcode table.
//
//      37:  E_DPDrfNN_Off_SetDP ( Off = 8, ExceptionJump = 52(89:) )
//
// The offset of the instruction in its buffer right-aligned in seven columns and a colon, two
// blanks, the instruction's name, then its operands between " ( " and " )", each as label = value;
// a jump, call or exception-route operand is followed by the offset it leads to between "(" and
// ":)". An instruction without operands ends with its name.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "core/Kstrings.h"

// How an operand's value is printed; the codes are those of the variant alternatives below.
enum class DisasmParamType : int32_t { Int32 = 1, UInt32 = 2, Int64 = 3, UInt64 = 4, Double = 5, Bool = 6, String = 7 };

// One printable operand. A slot with an empty Name prints nothing.
struct KFormatDisasmParam {
    using KValue = std::variant<std::monostate, int32_t, uint32_t, int64_t, uint64_t, double, bool, UString>;

    UString Name;
    KValue Value;
    bool ShowsTarget = false;  // a distance in the code: the line shows where it leads

    // The display type; 0 for a slot that holds no value.
    DisasmParamType Type() const { return static_cast<DisasmParamType>(Value.index()); }
};

inline constexpr int kDisasmSlotCount = 5;
using KFormatDisasmParams = std::array<KFormatDisasmParam, kDisasmSlotCount>;

// The line of the instruction at `cursor`, which it then leaves just behind that instruction;
// offsets are counted from `codeBase`, and the code ends at `codeEnd`. An opcode that the machine
// does not run throws KException "Invalid opcode (n)"; an instruction that does not fit in the
// rest of the code, or a CallLibrary record that does not hold together, throws KException with
// the reason. On a throw the cursor stays where it was.
UString FormatDisasm(const uint8_t *&cursor, const uint8_t *codeBase, const uint8_t *codeEnd);

// The line of the instruction at `instruction` named `listingName` with the given operands, in
// slot order (the parts of FormatDisasm, open for the listing's own tests).
UString FormatDisasmLine(const uint8_t *instruction, const uint8_t *codeBase, const UString &listingName,
                         const KFormatDisasmParams &params);
// The text of one slot, the target included; `offset` is the instruction's offset.
UString FormatDisasmParam(const KFormatDisasmParam &param, int32_t offset, bool withSeparator);
// ", " when asked for, the label, " = " and the value. A slot without a value throws
// EKUnexpectedExecutionPoint.
UString FormatDisasmParamValue(const KFormatDisasmParam &param, bool withSeparator);
