#include "vm/ops/AccessorOps.h"
#include "vm/ops/RowsApart.h"

// Each row's handler, made from its steps: a function of its own, so that the run loop's
// translation unit does not grow with the rows.
namespace tovic_accessor_rows {
using enum KVMOp;
#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    TOVIC_ALWAYS_INLINE bool name(KRegs &r, const KRunContext &c) { return RunAccessorCall<__VA_ARGS__>(r, c); }
#include "vm/AccessorCalls.def"
}  // namespace tovic_accessor_rows

// The row runs on registers of its own and hands them to `out` once at its end: a store into the
// machine's memory may alias any object, so a row working on `out` itself stored and loaded it again
// around each of its steps' stores.
#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    bool RunAccessor_##name(uint8_t *ip, uint8_t *sp, uint32_t bp, uint32_t dp, const KRunContext &c, KRegs &out) {    \
        KRegs r{ip, sp, bp, dp, 0};                                                                                    \
        const bool done = tovic_accessor_rows::name(r, c);                                                             \
        HandBackRegs(out, r);                                                                                          \
        return done;                                                                                                   \
    }
#include "vm/AccessorCalls.def"
