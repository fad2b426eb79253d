#include "vm/Faults.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <memory>

#include "vm/Cage.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kAltStackSize = 256 * 1024;

sigjmp_buf *activeJump = nullptr;
KMachineFault lastFault;  // written by the handler just before it jumps
struct sigaction previous[kSignalCount];  // the handlers in place before ours

bool InCage(const void *address) {
    const uint8_t *base = KCage::Base();
    const auto *p = static_cast<const uint8_t *>(address);
    return base != nullptr && p >= base && static_cast<uint64_t>(p - base) < kCageReservedSize;
}

void OnFault(int signal, siginfo_t *info, void *) {
    if (activeJump != nullptr && (signal == SIGFPE || InCage(info->si_addr))) {
        lastFault.IsMemory = signal != SIGFPE;
        lastFault.Address =
            lastFault.IsMemory ? static_cast<uint64_t>(static_cast<const uint8_t *>(info->si_addr) - KCage::Base()) : 0;
        sigjmp_buf *jump = activeJump;
        activeJump = nullptr;
        siglongjmp(*jump, 1);
    }
    // Not ours: the fault happens again on return, for the handler that was there before.
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal) sigaction(signal, &previous[i], nullptr);
    }
}

// Installs the handlers and the alternate stack; puts the old ones back when destroyed.
class KFaultHandlers {
public:
    KFaultHandlers() {
        // Left uninitialised: the kernel gives untouched pages only when a handler first runs on
        // them, so a run that never faults does not pay for zeroing the whole stack at start.
        static const std::unique_ptr<uint8_t[]> altStack(new uint8_t[kAltStackSize]);
        stack_t stack = {};
        stack.ss_sp = altStack.get();
        stack.ss_size = kAltStackSize;
        stack.ss_flags = 0;
        stackSet_ = sigaltstack(&stack, &oldStack_) == 0;
        struct sigaction action = {};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previous[i]);
    }
    ~KFaultHandlers() {
        activeJump = nullptr;
        for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
        if (stackSet_) sigaltstack(&oldStack_, nullptr);
    }
    KFaultHandlers(const KFaultHandlers &) = delete;
    KFaultHandlers &operator=(const KFaultHandlers &) = delete;

private:
    stack_t oldStack_ = {};
    bool stackSet_ = false;
};

}  // namespace

bool RunCatchingFaults(void (*body)(void *), void *argument, KMachineFault &fault) {
    KFaultHandlers handlers;
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        fault = lastFault;
        return false;
    }
    activeJump = &jump;
    body(argument);
    activeJump = nullptr;
    return true;
}
