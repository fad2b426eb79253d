/*
 * Sets up the machine stack for a run and takes it down again. The constructor places a cage block
 * with the guard behind it, then reserves and commits the class mirror in host memory. The
 * destructor gives back the mirror and reads the guard, so the cage must still be mapped then.
 */
#include "vm/Environment.h"

#include <cstring>

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "vm/Cage.h"

static_assert(kStackCapacity % PlatformReserveUnit == 0, "the class mirror is reserved in whole units");

KScriptEnvironment::KStack::KStack(uint32_t *bpWord) : bpWord_(bpWord) {
    const uint32_t addr = KCage::PlaceBlock(kStackCapacity + kStackGuardSize);
    if (addr == 0) ThrowOutOfMemory();
    bufferAddr_ = addr;
    buffer_ = KCage::Host(addr);
    std::memcpy(buffer_ + kStackCapacity, kStackGuard, kStackGuardSize);
    classMirror_ = PlatformReserveAddressSpace(kStackCapacity, true);  // sparse: a word a destructor frame
    if (classMirror_ == nullptr) ThrowOutOfMemory();
    if (!PlatformCommitAddressSpace(classMirror_, kStackCapacity)) {
        // The destructor does not run for an object whose constructor throws, so the mirror is
        // released by hand.
        PlatformReleaseAddressSpace(classMirror_, kStackCapacity);
        ThrowOutOfMemory();
    }
}

KScriptEnvironment::KStack::~KStack() {
    PlatformReleaseAddressSpace(classMirror_, kStackCapacity);
    if (GuardIntact()) return;
    try {
        PrintInternationalMessage(MessageStackCorrupted);
    } catch (...) {
        // A destructor must not throw; the run's result stands either way.
    }
}

bool KScriptEnvironment::KStack::GuardIntact() const {
    return std::memcmp(buffer_ + kStackCapacity, kStackGuard, kStackGuardSize) == 0;
}

void KScriptEnvironment::KStack::ThrowExhausted() { throw KRuntimeError(InternationalMessage(MessageStackExhausted)); }

// Stack is declared before BP, so BP is not yet initialised here; KStack may only store the
// address.
KScriptEnvironment::KScriptEnvironment() : Stack(&BP) {}
