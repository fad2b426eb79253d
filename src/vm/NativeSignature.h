// The signature of a native method as a CallLibrary instruction describes it: the result's and
// each parameter's type code, the sizes of the struct-typed ones, and the bytes the arguments
// take on the machine stack.
#pragma once

#include <cstdint>
#include <vector>

// Type codes of the CallLibrary entries.
enum class KNativeType : uint32_t {
    Void = 1,
    Char = 2,  // one UTF-16 unit, 2 bytes on the stack
    Int = 3,
    Double = 4,
    Bool = 5,     // 4 bytes, 0 or 1
    Pointer = 6,  // a 4-byte machine address
    Struct = 7,   // known only by its size
};

// The largest struct a native call passes or returns by value. libffi copies such a value onto
// the host's own call stack, so the limit is kept small and independent of the machine stack's
// capacity; it is the size native calls have always accepted.
inline constexpr uint32_t kNativeMaxStructSize = 10500;

struct KNativeValue {
    KNativeType Type = KNativeType::Void;
    uint32_t Size = 0;  // bytes on the machine stack (the struct size for a struct; 0 for void)
};

struct KNativeSignature {
    int32_t MethodDelta = 0;  // AssemblyOff: the method record minus the instruction
    uint32_t OpSize = 0;      // the whole record
    uint32_t StackSize = 0;   // CallingStackSize: the arguments' bytes, the sum of their sizes
    KNativeValue Result;
    std::vector<KNativeValue> Params;
};

// Reads the CallLibrary record at `op`, of which `available` bytes may be read, and checks it:
// the record fits, OpSize is exactly the fixed part, the type codes and the struct sizes; every
// type code is 1..7 (void only for the result); every struct size is 1..kNativeMaxStructSize;
// CallingStackSize is the sum of the parameters' sizes. Throws KException naming the fault.
KNativeSignature DecodeCallLibrary(const uint8_t *op, uint64_t available);
