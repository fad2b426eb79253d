// Hardware faults of a running program. While `body` runs, SIGSEGV, SIGBUS and SIGFPE are
// caught on an alternate signal stack: a memory fault inside the cage, or an arithmetic fault,
// abandons `body` and returns control here, so the run ends with an error instead of a crash.
// A memory fault outside the cage is a fault of the host program: it is not caught.
// The previous handlers and signal stack are restored on every way out.
#pragma once

#include <cstdint>

// What abandoned a run.
struct KMachineFault {
    bool IsMemory = false;  // a memory access (else an arithmetic fault)
    uint64_t Address = 0;   // memory: the machine address that faulted (its offset in the cage)
};

// True when `body` returned normally, false when a fault abandoned it (described in `fault`).
// A C++ exception that leaves `body` passes through. `body` must not rely on destructors of its
// own frames being run when a fault abandons it.
bool RunCatchingFaults(void (*body)(void *), void *argument, KMachineFault &fault);
