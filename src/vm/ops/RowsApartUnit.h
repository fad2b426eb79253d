// One unit of the rows run apart (RowsApart.h): the functions of the rows whose unit is `unit` and
// the table of them, which RowUnit<n>.cpp defines for its n.
#pragma once

#include "vm/ops/AccessorOps.h"
#include "vm/ops/Rows.h"
#include "vm/ops/RowsApart.h"

namespace tovic_rows_apart {

template <KFusedStep... steps>
KRowExit RunInRegisters(uint8_t *ip, uint8_t *sp, uint32_t bp, uint32_t dp, const KRunContext &c) {
    KRegs r{ip, sp, bp, dp, 0};
    // A copy the steps' stores cannot change: its words stay in host registers between them.
    const KRunContext context = c;
    const bool done = RunRowInRegisters<steps...>(r, context);
    return {uint64_t{Addr(r.IP)} | uint64_t{Addr(r.SP)} << 32, uint64_t{r.DP} | uint64_t{done} << 32};
}

// The row runs on registers of its own and hands them to `copy` at its end, or where one of its
// instructions fails, so that the loop reports the failure there: a store into the machine's
// memory may alias any object, and a row working on `copy` itself would store and load it again
// around each of its steps' stores.
template <KFusedStep... steps> bool RunOnCopy(KRegs &copy, const KRunContext &c) {
    KRegs r = copy;
    try {
        const bool done = ExecSequence<steps...>(r, c);
        HandBackRegs(copy, r);
        return done;
    } catch (...) {
        HandBackRegs(copy, r);
        throw;
    }
}

template <size_t unit, KFusedOp op, KFusedStep... steps> constexpr KRowApart RowApart() {
    if constexpr (RunsInTheLoop(op) || RowUnitOf(op) != unit) {
        return {};
    } else if constexpr (RunsInRegisters<steps...>()) {
        return {&RunInRegisters<steps...>, nullptr};
    } else {
        return {nullptr, &RunOnCopy<steps...>};
    }
}

template <size_t unit> constexpr KRowsApart RowsApart() {
    KRowsApart rows{};
    using enum KVMOp;
#define TOVIC_FUSED(name, ...) rows[static_cast<size_t>(KFusedOp::name)] = RowApart<unit, KFusedOp::name, __VA_ARGS__>();
#include "vm/Superinstructions.def"
#define TOVIC_ACCESSOR(name, ...)
#define TOVIC_ACCESSOR_FAR(name, ...)                                                                                  \
    if constexpr (constexpr size_t at = kFusedOpCount + static_cast<size_t>(KAccessorCall::name);                      \
                  RowUnitOf(static_cast<KFusedOp>(at)) == unit)                                                        \
        rows[at] = {nullptr, &RunAccessorOnCopy<&RunAccessor_##name>};
#include "vm/AccessorCalls.def"
    return rows;
}

}  // namespace tovic_rows_apart
