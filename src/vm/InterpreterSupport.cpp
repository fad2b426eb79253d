// The interpreter's out-of-line helpers: failures, the raise protocol and the register transfer
// between the loop and the environment.
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "vm/Cage.h"
#include "vm/Heap.h"
#include "vm/Interpreter.h"

// The 21 units hold the longest case, a minus sign and 19 digits; Int64ToText returns the count
// written, which becomes the string's length.
UString DecimalText(int64_t value) {
    char16_t digits[21];
    return UString(digits, Int64ToText(value, digits));
}

void ThrowInternal(const UString &text) { throw KException(text); }

void ThrowInternal(const char16_t *text) { throw KException(UString(text)); }

void ThrowStackExhausted() { throw KRuntimeError(InternationalMessage(MessageStackExhausted)); }

void ThrowMachineOutOfMemory() {
    // The machine's heap is full, not the host's: the text is the system's out-of-memory text.
    throw KRuntimeError(
        UString::Borrowed(OutOfMemoryText, static_cast<int>(sizeof OutOfMemoryText / sizeof OutOfMemoryText[0]) - 1));
}

void ThrowHeapFault(const char16_t *what, KHeapResult result) {
    ThrowInternal(UString(what) + UString(u": ") + UString(HeapResultText(result)));
}

void ThrowBlockOutside(uint32_t address, uint64_t length) {
    ThrowInternal(UString(u"Memory block outside the machine's memory: address=") + DecimalText(address) +
                  UString(u", length=") + DecimalText(static_cast<int64_t>(length)));
}

void ThrowNegativeLength(int32_t length) { ThrowInternal(UString(u"Negative length: ") + DecimalText(length)); }

void ThrowStackUnderflow(uint64_t n) {
    ThrowInternal(UString(u"Stack underflow: removing ") + DecimalText(static_cast<int64_t>(n)) +
                  UString(u" bytes more than the stack holds"));
}

// Works on a copy of the registers, so a throw from Reserve or the allocation leaves the caller's
// r at the raising instruction. With the old SP at S, the object goes to S, the route to S + 4,
// the old BP to S + 8, and the new BP is S + 12.
KRegs RaiseMachineException(KRegs r, const KRunContext &c, KRaisedException e, int32_t routeDisplacement) {
    const KScriptEnvironment::KRaisedClass &raised = c.Env->Raised(e);
    Reserve(r, c, 12);
    const uint32_t block = c.Heap->Allocate(raised.Size);
    if (block == 0) ThrowMachineOutOfMemory();
    // The count sits at the start of the block; DP and the stack get the object address,
    // kBlockToObject further on.
    Store32(c, block, 1);
    r.DP = block + kBlockToObject;
    WriteU32(r.SP - 12, r.DP);
    // Needs the IP of the raising instruction, so it must run before r.IP moves to the
    // constructor.
    WriteU32(r.SP - 8, CodeRelative(r, routeDisplacement));
    WriteU32(r.SP - 4, r.BP);
    r.BP = Addr(r.SP);
    // Set without JumpTo's range check, because CheckRaised has already proved the constructor
    // lies in the code.
    r.IP = Host(c, raised.Constructor);
    return r;
}

KRunContext MakeRunContext(KScriptEnvironment &env) {
    KRunContext c;
    c.Base = KCage::Base();
    c.StackBase = env.Stack.Buffer();
    c.StackLimit = c.StackBase + env.Stack.Capacity();
    // Unsigned subtraction, so a mirror below the stack gives a wrapped distance that still lands
    // correctly when added to a word's address.
    c.ClassMirrorDistance =
        reinterpret_cast<uintptr_t>(env.Stack.ClassMirror()) - reinterpret_cast<uintptr_t>(c.StackBase);
    c.CodeBegin = KCage::Host(env.Code);
    c.CodeSize = env.ImageSize - (env.Code - env.Image) - kFooterSize;
    // The footer is not code: an image of 1000 bytes with code at offset 400 and a 76-byte footer
    // has 524 bytes of code.
    c.Image = env.Image;
    c.ImageEnd = env.Image + env.ImageSize;
    c.Env = &env;
    c.Heap = &KCage::Heap();
    return c;
}
