/*
 * Decodes a CallLibrary record into a KNativeSignature and refuses one whose parts disagree.
 * DecodeCallLibrary reads the fixed part, then the type codes, then the struct sizes, each only
 * after the bytes are known to lie inside the record. The stack offsets and libffi types of the
 * call are later built from the sizes it returns.
 */
#include "vm/NativeSignature.h"

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

constexpr uint32_t kEntrySize = 4;

UString Decimal(uint64_t value) {
    // Room for the 20 digits of the largest 64-bit value, and one unit more.
    char16_t units[21];
    return UString(units, UInt64ToText(value, units));
}

[[noreturn]] void ThrowInvalidRecord(const UString &what) {
    throw KException(UString(u"Invalid CallLibrary record: ") + what);
}

uint32_t StackSizeOf(KNativeType type) {
    switch (type) {
    case KNativeType::Char:
        return 2;
    case KNativeType::Int:
    case KNativeType::Bool:
    case KNativeType::Pointer:
        return 4;
    case KNativeType::Double:
        return 8;
    default:
        // Void takes no bytes; a struct's size is filled in later by takeSize.
        return 0;
    }
}

KNativeValue DecodeEntry(uint32_t code, bool isResult) {
    // Only a result may be void. The range is checked before the cast to the enumeration.
    const uint32_t lowest = isResult ? uint32_t(KNativeType::Void) : uint32_t(KNativeType::Char);
    if (code < lowest || code > uint32_t(KNativeType::Struct))
        ThrowInvalidRecord(UString(u"invalid type code ") + Decimal(code) +
                           UString(isResult ? u" of the result" : u" of a parameter"));
    const auto type = static_cast<KNativeType>(code);
    return {type, StackSizeOf(type)};
}

}  // namespace

KNativeSignature DecodeCallLibrary(const uint8_t *op, uint64_t available) {
    if (available < kCallLibraryFixedSize) ThrowInvalidRecord(u"it does not fit in the code");
    KNativeSignature s;
    s.MethodDelta = ReadI32(op + KVMOp_CallLibrary::AssemblyOff);
    s.OpSize = ReadU32(op + KVMOp_CallLibrary::OpSize);
    s.StackSize = ReadU32(op + KVMOp_CallLibrary::CallingStackSize);
    const uint32_t entries = ReadU32(op + KVMOp_CallLibrary::EntryCount);
    if (s.OpSize < kCallLibraryFixedSize || s.OpSize > available)
        ThrowInvalidRecord(u"OpSize reaches outside the code");
    if (entries == 0) ThrowInvalidRecord(u"it has no result entry");
    // OpSize is at least the fixed 24 here, so the subtraction cannot wrap; an OpSize of 36 leaves
    // room for 3 entries.
    if (uint64_t{entries} * kEntrySize > s.OpSize - kCallLibraryFixedSize)
        ThrowInvalidRecord(u"its entries do not fit in OpSize");

    const uint8_t *codes = op + kCallLibraryFixedSize;
    s.Result = DecodeEntry(ReadU32(codes), true);
    s.Params.reserve(entries - 1);
    for (uint32_t i = 1; i < entries; ++i) s.Params.push_back(DecodeEntry(ReadU32(codes + kEntrySize * i), false));

    // The struct sizes follow the type codes, the result's first.
    const uint8_t *sizes = codes + uint64_t{kEntrySize} * entries;
    const uint8_t *end = op + s.OpSize;
    auto takeSize = [&](KNativeValue &v) {
        if (v.Type != KNativeType::Struct) return;
        if (end - sizes < kEntrySize) ThrowInvalidRecord(u"a struct size is missing");
        v.Size = ReadU32(sizes);
        sizes += kEntrySize;
        if (v.Size == 0 || v.Size > kNativeMaxStructSize)
            ThrowInvalidRecord(UString(u"invalid struct size ") + Decimal(v.Size));
    };
    takeSize(s.Result);
    for (KNativeValue &p : s.Params) takeSize(p);
    // The record must end exactly here: a struct result with an int and a struct parameter takes
    // 24 + 3 * 4 + 2 * 4 = 44 bytes.
    if (sizes != end) ThrowInvalidRecord(u"OpSize does not match its entries");

    uint64_t sum = 0;
    // A char and a double must give 10 bytes; the 64-bit sum cannot wrap before the comparison.
    for (const KNativeValue &p : s.Params) sum += p.Size;
    if (sum != s.StackSize)
        ThrowInvalidRecord(UString(u"CallingStackSize ") + Decimal(s.StackSize) +
                           UString(u" differs from the parameters' ") + Decimal(sum) + UString(u" bytes"));
    return s;
}
