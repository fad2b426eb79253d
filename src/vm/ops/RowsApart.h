// Superinstruction rows run apart from the run loop: each in a function of its own, compiled in one
// of the units RowUnit<n>.cpp. The loop holds only the rows that run most (RowsInTheLoop.def):
// it is one function, which the compiler optimises as a whole, so its compile grows faster than
// its rows; the units grow with theirs and no faster. A row apart does all its instructions do, as
// it would in the loop; the call costs the loop its registers handed over and back. The loop
// reaches every row apart through one label, which finds the row's function in these tables by
// the dispatch number.
//
// A row in registers (RegisterRows.h) takes IP, SP, BP and DP and gives back IP, SP and DP in the
// two words a call returns in registers: it never runs with an exception pending (the loop looks
// first) and changes neither BP nor the pending exception. Any other row runs on a copy of the
// loop's registers, which the loop takes back after it.
//
// The rarer accessor calls (TOVIC_ACCESSOR_FAR in AccessorCalls.def) are reached the same way, on a
// copy: their entries follow the rows', numbered as their dispatch numbers are, so that the loop's
// code does not grow with them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vm/Interpreter.h"
#include "vm/Translator.h"

// What a row in registers leaves: the machine addresses of IP and SP, DP, and whether it ran to
// its end (else it stopped before an instruction whose own handler is to run it).
struct KRowExit {
    uint64_t IpSp;    // IP, and SP in the high half
    uint64_t DpDone;  // DP, and 1 in the high half when the row ran to its end
};
using KRowInRegisters = KRowExit (*)(uint8_t *ip, uint8_t *sp, uint32_t bp, uint32_t dp, const KRunContext &c);
using KRowOnCopy = bool (*)(KRegs &r, const KRunContext &c);

// A row's function apart: one of the two, by the row's kind; neither for a row in the loop.
struct KRowApart {
    KRowInRegisters InRegisters = nullptr;
    KRowOnCopy OnCopy = nullptr;
};

// Does the loop hold the rows of RowsInTheLoop.def? Under AddressSanitizer no row is in the loop:
// its instrumented rows made the compile of the one loop function grow far faster than their number.
#if defined(__SANITIZE_ADDRESS__)
#define TOVIC_LOOP_HOLDS_ROWS 0
#else
#define TOVIC_LOOP_HOLDS_ROWS 1
#endif

// Does the loop hold the row?
constexpr bool RunsInTheLoop(KFusedOp op) {
#if !TOVIC_LOOP_HOLDS_ROWS
    (void)op;
    return false;
#else
#define TOVIC_IN_THE_LOOP(name) if (op == KFusedOp::name) return true;
#include "vm/RowsInTheLoop.def"
    return false;
#endif
}

// The units, and the unit of each row apart: rows in turn, so that each unit takes its share of
// every kind of row.
inline constexpr size_t kRowUnitCount = 4;
constexpr size_t RowUnitOf(KFusedOp op) { return static_cast<size_t>(op) % kRowUnitCount; }

using KRowsApart = std::array<KRowApart, kFusedOpCount + kAccessorCallCount>;
extern const KRowsApart kRowsApart0, kRowsApart1, kRowsApart2, kRowsApart3;
inline constexpr const KRowsApart *kRowsApart[kRowUnitCount] = {&kRowsApart0, &kRowsApart1, &kRowsApart2,
                                                                &kRowsApart3};

// A row on a copy hands the registers back into it as two 16-byte words: the loop reads the copy
// back that way, and a wide read of words just written one by one cannot be forwarded from the
// stores still in flight (the processor stalls a dozen cycles on each).
TOVIC_ALWAYS_INLINE void HandBackRegs(KRegs &copy, const KRegs &r) {
    static_assert(std::endian::native == std::endian::little && sizeof(KRegs) == 32 && offsetof(KRegs, SP) == 8 &&
                      offsetof(KRegs, BP) == 16 && offsetof(KRegs, DP) == 20 && offsetof(KRegs, Exception) == 24,
                  "the registers as two pairs of 8-byte words");
    using KWordPair = uint64_t __attribute__((vector_size(16)));
    const KWordPair low = {reinterpret_cast<uint64_t>(r.IP), reinterpret_cast<uint64_t>(r.SP)};
    const KWordPair high = {uint64_t{r.BP} | uint64_t{r.DP} << 32, uint64_t{r.Exception}};
    std::memcpy(&copy, &low, sizeof low);
    std::memcpy(reinterpret_cast<uint8_t *>(&copy) + sizeof low, &high, sizeof high);
}

// The loop's registers with the IP, SP and DP a row in registers left; false where it stopped.
TOVIC_ALWAYS_INLINE bool TakeRowExit(KRegs &r, const KRowExit &exit) {
    // IP and SP lie in the cage, whose base is a multiple of 4 GiB: their high halves stay.
    const uintptr_t high = reinterpret_cast<uintptr_t>(r.IP) & ~uintptr_t{0xFFFFFFFF};
    r.IP = reinterpret_cast<uint8_t *>(high | static_cast<uint32_t>(exit.IpSp));
    r.SP = reinterpret_cast<uint8_t *>(high | (exit.IpSp >> 32));
    r.DP = static_cast<uint32_t>(exit.DpDone);
    return (exit.DpDone >> 32) != 0;
}
