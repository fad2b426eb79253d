/*
 * Prepares a libffi call once and then repeats it with fresh arguments. The constructor maps the
 * signature to libffi types, records where each argument lies on the machine stack and lays out an
 * aligned host buffer. Call fills that buffer and runs the function; the result stays in result_
 * until the next call on the same object overwrites it.
 */
#include "vm/NativeFfi.h"

#include <cstring>

#include "core/Kexceptions.h"
#include "vm/Cage.h"
#include "vm/VmMemory.h"

namespace {

constexpr uint32_t kIntegerSize = 4;

// Rounds up to whole 8-byte words: 9 bytes take 2.
uint64_t WordsFor(uint64_t bytes) { return (bytes + 7) / 8; }

}  // namespace

KNativeCallInterface::KNativeCallInterface(const KNativeSignature &signature) : signature_(signature) {
    ffi_type *resultType = TypeOf(signature_.Result);
    uint32_t slot = 0;
    for (const KNativeValue &param : signature_.Params) {
        argTypes_.push_back(TypeOf(param));
        // Machine slots are packed without padding: a char, a double and an int lie at 0, 2 and
        // 10.
        slots_.push_back(slot);
        slot += param.Size;
    }
    // The cif keeps the pointer to argTypes_, so that vector must not change afterwards.
    if (ffi_prep_cif(&cif_, FFI_DEFAULT_ABI, static_cast<unsigned>(argTypes_.size()), resultType, argTypes_.data()) !=
        FFI_OK)
        throw KException(UString(u"Invalid CallLibrary record: the platform cannot call this signature"));

    // ffi_prep_cif has set the size of every aggregate; give each argument its own aligned copy.
    std::vector<uint64_t> offsets;
    uint64_t words = 0;
    for (ffi_type *type : argTypes_) {
        offsets.push_back(words);
        words += WordsFor(type->size);
    }
    buffer_.assign(words, 0);
    // The pointers are taken only once buffer_ has its final size.
    for (uint64_t offset : offsets) argValues_.push_back(buffer_.data() + offset);
    // Integers come back widened to a register word; a struct is given room to spare.
    result_.assign(WordsFor(resultType->size) + 2, 0);
}

ffi_type *KNativeCallInterface::TypeOf(const KNativeValue &value) {
    switch (value.Type) {
    case KNativeType::Void:
        return &ffi_type_void;
    case KNativeType::Char:
        return &ffi_type_uint16;
    case KNativeType::Int:
    case KNativeType::Bool:
        return &ffi_type_sint32;
    case KNativeType::Double:
        return &ffi_type_double;
    case KNativeType::Pointer:
        return &ffi_type_pointer;
    case KNativeType::Struct:
        break;
    }
    // A struct of 10 bytes becomes two 32-bit integers and two single bytes.
    std::vector<ffi_type *> elements(value.Size / kIntegerSize, &ffi_type_sint32);
    elements.insert(elements.end(), value.Size % kIntegerSize, &ffi_type_uint8);
    elements.push_back(nullptr);
    auto type = std::make_unique<ffi_type>();
    // Zero size and alignment leave both for ffi_prep_cif to compute.
    type->size = 0;
    type->alignment = 0;
    type->type = FFI_TYPE_STRUCT;
    elements_.push_back(std::move(elements));
    // Growth of elements_ moves the inner vectors but not their storage, so earlier pointers hold.
    type->elements = elements_.back().data();
    structs_.push_back(std::move(type));
    return structs_.back().get();
}

void KNativeCallInterface::Call(void *function, const uint8_t *args) {
    for (size_t i = 0; i < argTypes_.size(); ++i) {
        const KNativeValue &param = signature_.Params[i];
        const uint8_t *slot = args + slots_[i];
        auto *to = static_cast<uint8_t *>(argValues_[i]);
        switch (param.Type) {
        case KNativeType::Char:
            WriteU16(to, ReadU16(slot));
            break;
        case KNativeType::Int:
        case KNativeType::Bool:
            WriteI32(to, ReadI32(slot));
            break;
        case KNativeType::Double:
            WriteF64(to, ReadF64(slot));
            break;
        case KNativeType::Pointer: {
            const uint32_t address = ReadU32(slot);
            WriteAs<void *>(to, address == 0 ? nullptr : KCage::Host(address));
            break;
        }
        case KNativeType::Struct:
            std::memcpy(to, slot, param.Size);  // the aggregate's padding stays zero
            break;
        case KNativeType::Void:
            break;
        }
    }
    // The real parameters come from cif_; the cast only fits ffi_call's generic function type.
    ffi_call(&cif_, reinterpret_cast<void (*)()>(function), result_.data(), argValues_.data());
}
