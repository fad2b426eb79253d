// The state of one run of the machine: its stack, its registers, the pending script exception
// and the classes and constructors that the image's footer names.
//
// Every machine address here is a 32-bit cage offset (see Cage.h): 0 is null, and
// KCage::Host turns an address into a host pointer. The stack's buffer is also kept as a host
// pointer, since SP is touched by nearly every instruction.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vm/ImageFormat.h"

class KScriptEnvironment;

// The checked CallLibrary instructions of a run with their native call interfaces (NativeCall.cpp).
class KNativeCallTable;
struct KNativeCallTableDelete {
    void operator()(KNativeCallTable *table) const noexcept;
};

// Makes room for `n` more bytes on top of the stack; throws KRuntimeError with MessageStackExhausted when
// they do not fit, leaving the stack as it was.
void ReserveStack(KScriptEnvironment &environment, uint32_t n);

class KScriptEnvironment {
public:
    // The machine stack: a fixed block in the cage that grows towards higher addresses, with
    // the 4-byte guard right after its last usable byte. Beside it, outside the cage where no
    // program reaches, lies its class mirror: a word for each stack word, at the same distance
    // from the mirror's start. A release that runs a destructor writes there, for the stack word
    // that holds the destroyed object while its destructor runs, the class the whole object had
    // when the release began (the destructors of its parents change its class link as they run).
    // Its pages take memory only where written.
    class KStack {
    public:
        // Places the block in the cage (the cage must have been reset for this run), writes the
        // guard and reserves the class mirror; throws the out-of-memory KException when the cage
        // or the host has no room.
        explicit KStack(uint32_t *bpWord);
        // Prints MessageStackCorrupted when the guard was overwritten; the cage block goes with the
        // run, the class mirror here.
        ~KStack();
        KStack(const KStack &) = delete;
        KStack &operator=(const KStack &) = delete;

        uint8_t *Buffer() const { return buffer_; }
        uint8_t *ClassMirror() const { return classMirror_; }
        uint32_t BufferAddr() const { return bufferAddr_; }
        uint32_t Used() const { return used_; }
        uint32_t Capacity() const { return kStackCapacity; }
        uint32_t *BPWord() const { return bpWord_; }

        // The stack top: the first byte above the values in use.
        uint8_t *SP() const { return buffer_ + used_; }
        uint32_t SPAddr() const { return bufferAddr_ + used_; }

        // Makes room for `n` more bytes (not cleared); throws MessageStackExhausted when they do not fit.
        void Reserve(uint32_t n) {
            if (uint64_t{used_} + n > kStackCapacity) ThrowExhausted();
            used_ += n;
        }
        // Lowers the stack top to `used` bytes; the caller keeps it within the stack.
        void SetUsed(uint32_t used) { used_ = used; }

        bool GuardIntact() const;

    private:
        [[noreturn]] static void ThrowExhausted();

        uint8_t *buffer_ = nullptr;
        uint8_t *classMirror_ = nullptr;  // kStackCapacity bytes of host memory
        uint32_t bufferAddr_ = 0;
        uint32_t used_ = 0;
        uint32_t *bpWord_ = nullptr;
    };

    // One of the machine's own exception classes: its objects' memory size and the address of
    // its constructor without parameters.
    struct KRaisedClass {
        uint32_t Size = 0;
        uint32_t Constructor = 0;
    };

    // A native library named by the image: where its record is, and what the linker found.
    struct KNativeLibrary {
        uint32_t Record = 0;     // address of its library record
        void *Handle = nullptr;  // filled when the library is loaded
    };
    // A native method: its record, the index of its library, and the resolved function.
    struct KNativeMethod {
        uint32_t Record = 0;
        uint32_t Library = 0;
        void *Address = nullptr;
    };

    KScriptEnvironment();
    KScriptEnvironment(const KScriptEnvironment &) = delete;
    KScriptEnvironment &operator=(const KScriptEnvironment &) = delete;

    const KRaisedClass &Raised(KRaisedException e) const { return RaisedClasses[static_cast<uint32_t>(e)]; }

    KStack Stack;
    uint32_t BP = 0;
    uint32_t DP = 0;
    uint32_t IP = 0;
    uint32_t PendingException = 0;  // the script exception in flight, 0 when none
    uint32_t StringClass = 0;       // class pointer of `string`
    uint32_t ExceptionClass = 0;    // class pointer of `Exception`
    KRaisedClass RaisedClasses[kRaisedExceptionCount];
    uint32_t LibraryStringConstructor = 0;  // ExceptionLibrary(string)

    // Where the image lies: its first byte and its code (trace and error offsets are IP - Code).
    uint32_t Image = 0;
    uint32_t ImageSize = 0;
    uint32_t Code = 0;

    // The native tables in image order. The handle word of a library record and the address
    // word of a method record hold index + 1 into these; the host values stay here.
    std::vector<KNativeLibrary> Libraries;
    std::vector<KNativeMethod> Methods;
    // Made by the first native call of the run; goes with the run.
    std::unique_ptr<KNativeCallTable, KNativeCallTableDelete> NativeCalls;
};

inline void ReserveStack(KScriptEnvironment &environment, uint32_t n) { environment.Stack.Reserve(n); }
