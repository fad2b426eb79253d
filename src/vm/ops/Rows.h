// How a superinstruction row runs: its steps one after another through their handlers (with the
// shapes of FusedOps.h), or, for a row whose steps all run in registers, in registers
// (RegisterRows.h). The run loop runs the rows it holds itself with these, and the units of the
// rows run apart (RowsApart.h) theirs.
#pragma once

#include <utility>

#include "vm/Interpreter.h"
#include "vm/Translator.h"
#include "vm/ops/Families.h"
#include "vm/ops/FusedOps.h"
#include "vm/ops/RegisterRows.h"

// Runs the handlers of a superinstruction's instructions one after another; each goes on only
// when the one before fell through, so a jump, call, return or route leaves the rest to the
// loop, and a failure finds IP at the instruction that failed.
// A step whose row fixes its Length runs with the length as a constant.
template <KFusedStep step> TOVIC_ALWAYS_INLINE void ExecStep(KRegs &r, const KRunContext &c) {
    if constexpr (step.Length != 0) {
        ExecWithLength<step.Op>(r, c, step.Length);
    } else {
        Exec<step.Op>(r, c);
    }
}

// The push run of steps [k, k + n) (FusedOps.h): one check of the room for all of them.
template <size_t k, size_t n, KFusedStep... steps> TOVIC_ALWAYS_INLINE void ExecPushRun(KRegs &r, const KRunContext &c) {
    constexpr const auto &kSteps = kRowSteps<steps...>;
    constexpr uint32_t kGrowth = [] {
        int64_t growth = 0;
        for (size_t j = k; j < k + n; ++j) growth += PushRunGrowth(kSteps[j]);
        return static_cast<uint32_t>(growth);
    }();
    if (TOVIC_LIKELY((StackHoldsRun<0, static_cast<int32_t>(kGrowth)>(r.SP, c)))) {
        [&]<size_t... i>(std::index_sequence<i...>) __attribute__((always_inline)) {
            (PushWithRoom<kSteps[k + i]>(r, c), ...);
        }(std::make_index_sequence<n>{});
    } else {
        [&]<size_t... i>(std::index_sequence<i...>) __attribute__((always_inline)) {
            (ExecStep<kSteps[k + i]>(r, c), ...);
        }(std::make_index_sequence<n>{});
    }
}

// The row's steps from the k-th on. Where a shape of FusedOps.h starts, its own path runs the
// steps it takes.
template <size_t k, KFusedStep... steps> TOVIC_ALWAYS_INLINE void ExecFrom(KRegs &r, const KRunContext &c) {
    constexpr const auto &kSteps = kRowSteps<steps...>;
    constexpr KFusedShapeAt kShape = FusedShapeAt(kSteps, k);
    constexpr size_t kTaken = kShape.Steps;
    constexpr uint32_t kBytes = [&] {
        uint32_t bytes = 0;
        for (size_t j = k; j < k + kTaken; ++j) {
            bytes += kVMOpSize[VMOpByte(kSteps[j].Op)];
            if (kSteps[j].HasTail) bytes += kVMOpSize[VMOpByte(kSteps[j].Tail)];  // skipped by the release
        }
        return bytes;
    }();
    constexpr KVMOp op = kSteps[k].Op;
    static_assert(kVMOpSize[VMOpByte(op)] != 0 && op != KVMOp::NormalExit && op != KVMOp::UnhandledExceptionExit &&
                      IsRunnableOpcode(VMOpByte(op)),
                  "a superinstruction holds fixed-size instructions that are not ending instructions");
    // What the row's earlier steps left on the stack (FusedOps.h): removals within it need no check.
    constexpr uint32_t kHeld = RowDepthAt(kSteps, k);
    // Where the row's next step stands: after the steps taken here, or, after a followed step
    // (a shape of its own), where its jump or route leads.
    static_assert([] {
        for (size_t j = k; j < k + kTaken; ++j)
            if (kSteps[j].Taken && kTaken != 1) return false;
        return true;
    }(), "a followed step is a shape of its own");
    const uint8_t *next = r.IP + kBytes;
    if constexpr (kSteps[k].Taken) next = r.IP + ReadI32(r.IP + TargetOperandOffset(op));
    if constexpr (kShape.Shape == KFusedShape::IntDivisionAndConversion) {
        DivideIntsAndConvert<kHeld >= 8>(r, c);
    } else if constexpr (kShape.Shape == KFusedShape::RemoveOperands) {
        RemoveOperandsOnce<kSteps[k].Length, kSteps[k + 1].Length,
                           kHeld >= uint64_t{kSteps[k].Length} + kSteps[k + 1].Length>(r, c);
    } else if constexpr (kShape.Shape == KFusedShape::PushRun) {
        ExecPushRun<k, kTaken, steps...>(r, c);
    } else if constexpr (IsRemovalStep(kSteps[k]) && kHeld >= static_cast<uint64_t>(-StepStackEffect(kSteps[k]))) {
        RemoveHeld<kSteps[k]>(r, c);
    } else {
        ExecStep<kSteps[k]>(r, c);
    }
    if constexpr (k + kTaken < sizeof...(steps)) {
        // After a removal that routes on a pending exception, the row goes on only without one
        // (a route to the next instruction ends it), so the later steps know there is none.
        constexpr bool kNoneAfter = RoutesOnPendingException(kSteps[k + kTaken - 1].Op);
        if (TOVIC_LIKELY(r.IP == next && (!kNoneAfter || r.Exception == 0))) ExecFrom<k + kTaken, steps...>(r, c);
    }
}

// Runs a row. False when it stopped before one of its instructions, which its own handler is to
// run: a row in registers (RegisterRows.h) does so where an instruction would fail.
template <KFusedStep... steps> TOVIC_ALWAYS_INLINE bool ExecSequence(KRegs &r, const KRunContext &c) {
    static_assert(RunsInRegisters<steps...>() || ((steps.Family == KOperatorFamily::None) && ...),
                  "a row with a family of operators runs in registers");
    if constexpr (RunsInRegisters<steps...>()) {
        return RunRowInRegisters<steps...>(r, c);
    } else {
        ExecFrom<0, steps...>(r, c);
        return true;
    }
}
