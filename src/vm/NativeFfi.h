// A native call through libffi: the platform's calling convention for one native signature,
// with the arguments taken one by one from the machine stack.
#pragma once

#include <ffi.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vm/NativeSignature.h"

class KNativeCallInterface {
public:
    // Describes the signature to libffi: char as an unsigned 16-bit unit, int and bool as signed
    // 32-bit integers, double, pointers as host pointers, and a struct as an aggregate of 32-bit
    // integers followed by single bytes for a remainder. Throws KException when libffi refuses it.
    explicit KNativeCallInterface(const KNativeSignature &signature);
    KNativeCallInterface(const KNativeCallInterface &) = delete;
    KNativeCallInterface &operator=(const KNativeCallInterface &) = delete;

    // Calls `function` with the arguments whose bytes start at `args` (the lowest address of the
    // signature's StackSize bytes on the machine stack). A pointer argument becomes a host pointer
    // (0 stays null). Exceptions that leave the function pass through.
    void Call(void *function, const uint8_t *args);

    const KNativeSignature &Signature() const { return signature_; }

    // What the last call returned: an integer widened to a full register word (ffi_arg), a double,
    // a host pointer, or the struct's bytes.
    const uint8_t *Result() const { return reinterpret_cast<const uint8_t *>(result_.data()); }

private:
    ffi_type *TypeOf(const KNativeValue &value);

    KNativeSignature signature_;
    ffi_cif cif_{};
    std::vector<std::unique_ptr<ffi_type>> structs_;
    std::vector<std::vector<ffi_type *>> elements_;  // of each struct, null-terminated
    std::vector<ffi_type *> argTypes_;
    std::vector<uint32_t> slots_;    // each argument's offset on the machine stack
    std::vector<uint64_t> buffer_;   // host copies of the arguments, 8-byte aligned
    std::vector<void *> argValues_;  // into buffer_
    std::vector<uint64_t> result_;
};
