#include "vm/ops/AccessorOps.h"

// Each row's handler, made from its steps: a function of its own, so that the run loop's
// translation unit does not grow with the rows.
namespace tovic_accessor_rows {
using enum KVMOp;
#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    TOVIC_ALWAYS_INLINE bool name(KRegs &r, const KRunContext &c) { return RunAccessorCall<__VA_ARGS__>(r, c); }
#include "vm/AccessorCalls.def"
}  // namespace tovic_accessor_rows

#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    bool RunAccessor_##name(uint8_t *ip, uint8_t *sp, uint32_t bp, uint32_t dp, const KRunContext &c, KRegs &out) {    \
        out = KRegs{ip, sp, bp, dp, 0};                                                                                \
        return tovic_accessor_rows::name(out, c);                                                                      \
    }
#include "vm/AccessorCalls.def"
