// The handlers of accessor calls (vm/AccessorCalls.h): a call site's instructions and the
// accessor body its `Call` reaches, run in one go.
//
// The place of every stack byte the steps touch is known when the handler is compiled (the
// start's SP plus a constant, the callee's frame included), so the room and the removals are
// checked once at the start and SP is set once at the end. Each step still does what its
// instruction does, in the same order, in memory: it writes the stack bytes (the frame pair, the
// words the body pushes and removes again), DP, the counts and the variables as its handler
// does, reads what the steps before it wrote, and takes no jump the instructions would not take.
// A step that would fail, raise, call a destructor or take a jump out of the path stops the run
// before it, with the registers as the steps before it left them: the loop runs that instruction's
// own handler there.
#pragma once

#include <array>
#include <cstring>

#include "vm/AccessorCalls.h"
#include "vm/Interpreter.h"
#include "vm/RegisterLayout.h"
#include "vm/ops/ObjectOps.h"
#include "vm/ops/RegisterRows.h"
#include "vm/ops/TypeOps.h"

// ---- The layout of a row --------------------------------------------------------------------

// Where a step's instruction lies: at the call site, or in the accessor's body.
enum class KAccessorPlace : uint8_t { Site, Body };

// The instructions RunAccessorStep runs besides the operand steps (IsOperandOp): the call and the
// return, the return object's throw and check, the removals, the release of `this`, the objects
// reached through a reference on the way to `this` and a reference argument counted in, the stores,
// the conversions and the increments of a body with locals, and what the caller does with the value
// read: the false jump of a condition on it, the store of an operator's result.
constexpr bool IsAccessorOp(KVMOp op) {
    using enum KVMOp;
    return IsOperandOp(op) || op == E_DPDrfNN_Push || op == E_DPDrfNN_PushRef || op == AssemblyOff_Push ||
           op == E_Throw || op == Exception_Is || op == SLBoolDrf_FalseJump__Remove || op == Exception_Drop ||
           op == Call || op == Return || op == Remove || op == E_Remove || op == SL_Remove || op == E_SL_Remove ||
           op == Push || op == NoExceptionJump || op == E_DPDrfNN_Off_SetDP || op == E_SLBoolDrf_FalseJump__Remove ||
           op == SLInt_Copy_PrevDrf || op == DPDrf_SafePushRef || OperatorShapeOf(op).Kind == KOperatorKind::Unary ||
           RegisterStepKindOf(op) == KRegisterStepKind::Increment;
}

// A body's local slots: a PushNulls in the body that fixes no length makes them, of the length its
// instruction holds, and a Remove that fixes none removes them again before the Return. The layout
// counts neither (the run moves its start by the length), so that one row serves a body with any
// number of locals.
constexpr bool IsBodyLocals(const KFusedStep &step) {
    return (step.Op == KVMOp::PushNulls || step.Op == KVMOp::Remove) && step.Length == 0 &&
           step.Family == KOperatorFamily::None && !step.HasTail;
}
// The most bytes of local slots a body may make in place; a longer run of them is the loop's.
inline constexpr uint32_t kMostBodyLocalBytes = 1024;

// A step's effect on the stack when it goes on (Opcodes.def): the bytes it pushes (> 0) or removes
// (< 0), or kNotAnAccessorStep for an instruction the handlers do not run.
inline constexpr int64_t kNotAnAccessorStep = INT64_MIN;
constexpr int64_t AccessorStepEffect(const KFusedStep &step) {
    if (step.Family != KOperatorFamily::None)  // an operator in place, on operands that stay
        return OperatorShapeOf(step.Op).Kind == KOperatorKind::Binary && !step.HasTail ? 0 : kNotAnAccessorStep;
    if (step.HasTail)
        return step.Op == KVMOp::E_SL_SafeRefRemove_1 && step.Tail == KVMOp::E_DestructorTail_2 ? StackEffectBytes(step.Op)
                                                                                          : kNotAnAccessorStep;
    if (IsBodyLocals(step)) return 0;  // the run moves its start instead
    // PushNulls may also make a body's local slots, of any length its stack effect knows.
    if (!IsAccessorOp(step.Op) ||
        (CopiesValueOfLength(step.Op) && step.Op != KVMOp::PushNulls && !IsValueLength(step.Length)) ||
        (step.Op == KVMOp::Push && step.Length != 4))
        return kNotAnAccessorStep;
    const int64_t effect = StackEffectBytes(step.Op, step.Length);
    return effect == kUnknownStackEffect ? kNotAnAccessorStep : effect;
}

template <size_t n> struct KAccessorLayout {
    bool Valid = false;
    std::array<KAccessorPlace, n> Place{};
    std::array<uint32_t, n> At{};     // from the call site's first instruction, or the body's
    std::array<int32_t, n + 1> Sp{};  // SP before each step (and after the last), from the start
    int32_t Highest = 0, Lowest = 0;  // the stack bytes the steps push above and remove below the start
    uint32_t CallAt = 0;              // the Call's offset at the call site
    uint32_t SiteBytes = 0;           // where the call site's steps end
    uint32_t BodyBytes = 0;           // the bytes of the body's steps
};

// The layout, valid when every step is one the handlers run, a Call leads into the body and its
// Return back to the call site, and an exception is pending only between the return object's
// throw and its drop (where no step checks for one, and the return check's jump finds it). In the
// body, a condition's false jump may be followed (TOVIC_TAKEN: the next step stands where it leads),
// and the local slots made once are removed before the Return.
template <size_t n> constexpr KAccessorLayout<n> MakeAccessorLayout(const std::array<KFusedStep, n> &steps) {
    KAccessorLayout<n> layout;
    KAccessorPlace place = KAccessorPlace::Site;
    uint32_t siteAt = 0, bodyAt = 0;
    bool pending = false, called = false;
    int locals = 0;  // 1 while the body's local slots are made, 2 after their removal
    for (size_t k = 0; k < n; ++k) {
        const KFusedStep &step = steps[k];
        const int64_t effect = AccessorStepEffect(step);
        if (effect == kNotAnAccessorStep || (RoutesOnPendingException(step.Op) && pending) ||
            (step.Op == KVMOp::NoExceptionJump && !pending))
            return {};
        if (step.Taken && (step.Op != KVMOp::E_SLBoolDrf_FalseJump__Remove || place != KAccessorPlace::Body))
            return {};
        if (IsBodyLocals(step)) {
            if (place != KAccessorPlace::Body || locals != (step.Op == KVMOp::PushNulls ? 0 : 1)) return {};
            ++locals;
        }
        if (step.Op == KVMOp::Return && locals == 1) return {};
        if (step.Op == KVMOp::E_Throw) pending = true;
        if (step.Op == KVMOp::Exception_Drop) pending = false;
        layout.Place[k] = place;
        uint32_t &at = place == KAccessorPlace::Site ? siteAt : bodyAt;
        layout.At[k] = at;
        at += kVMOpSize[VMOpByte(step.Op)] + (step.HasTail ? kVMOpSize[VMOpByte(step.Tail)] : 0);
        if (step.Op == KVMOp::Call) {
            if (called || place != KAccessorPlace::Site) return {};
            called = true;
            layout.CallAt = layout.At[k];
            place = KAccessorPlace::Body;
        } else if (step.Op == KVMOp::Return) {
            if (place != KAccessorPlace::Body) return {};
            place = KAccessorPlace::Site;
        }
        layout.Sp[k + 1] = layout.Sp[k] + static_cast<int32_t>(effect);
        layout.Highest = std::max(layout.Highest, layout.Sp[k + 1]);
        layout.Lowest = std::min(layout.Lowest, layout.Sp[k + 1]);
    }
    if (place != KAccessorPlace::Site || pending) return {};
    layout.SiteBytes = siteAt;
    layout.BodyBytes = bodyAt;
    layout.Valid = true;
    return layout;
}

// ---- The steps ----------------------------------------------------------------------------------

// A body's local slots zeroed: the few words of most bodies one store each (a string instruction
// for so few bytes costs more than the whole call), any others at once.
TOVIC_ALWAYS_INLINE void ZeroLocalSlots(uint8_t *at, uint32_t length) {
    if (TOVIC_UNLIKELY(length > 16 || length % 4 != 0)) return void(std::memset(at, 0, length));
    if (length >= 8) WriteAs<uint64_t>(at, 0);
    if (length == 16) WriteAs<uint64_t>(at + 8, 0);
    if (length % 8 != 0) WriteU32(at + length - 4, 0);
}

// Do the `bytes` bytes from `at` lie in the code? (The steps there read their operands.)
TOVIC_ALWAYS_INLINE bool CodeHolds(const KRunContext &c, const uint8_t *at, uint32_t bytes) {
    return static_cast<uintptr_t>(at - c.CodeBegin) <= c.CodeSize - bytes;
}

// A run's registers as its steps leave them, and where its code lies.
struct KAccessorRun {
    const uint8_t *Site;           // the call site's first instruction
    const uint8_t *Body = nullptr;  // the body's first instruction, once called
    uint8_t *SP;                   // the stack top at the start
    uint32_t BP;
    uint32_t DP;
    uint32_t Exception = 0;
    const uint8_t *Exit = nullptr;  // where a Return went that did not come back, or a false jump
    // The run's own context, for the words only rare paths read; the steps read the copy the
    // handler keeps in registers (RunAccessorCall).
    const KRunContext *Run = nullptr;
    uint32_t Locals = 0;  // the bytes of the body's local slots, while they are made
};

enum class KAccessorStepEnd : uint8_t {
    Next,  // done: the next step follows
    Stop,  // not done: its own handler is to run it
    Left,  // done, and the body returned elsewhere or a condition jumped (KAccessorRun::Exit)
};

// Step `step`, at byte `at` of its place and with SP at `sp` from the start; `callAt` is the
// Call's offset at the call site, `bodyBytes` the bytes of the body's steps and `highest` the most
// stack bytes the steps push above the start (the body's local slots not counted).
template <KFusedStep step, KAccessorPlace place, uint32_t at, int32_t sp, uint32_t callAt, uint32_t bodyBytes,
          int32_t highest>
TOVIC_ALWAYS_INLINE KAccessorStepEnd RunAccessorStep(KAccessorRun &s, const KRunContext &c) {
    constexpr KVMOp op = step.Op;
    const uint8_t *const ip = (place == KAccessorPlace::Site ? s.Site : s.Body) + at;
    uint8_t *const top = s.SP + sp;
    if constexpr (IsBodyLocals(step) && op == KVMOp::PushNulls) {
        // The slots, and the room for them and for what the steps after them push; the start
        // moves on by their length until their removal.
        const uint32_t length = ReadU32(ip + KVMOp_PushNulls::Length);
        if (TOVIC_UNLIKELY(length > kMostBodyLocalBytes ||
                           reinterpret_cast<uintptr_t>(top) + length + (highest - sp) >
                               reinterpret_cast<uintptr_t>(c.StackLimit)))
            return KAccessorStepEnd::Stop;
        ZeroLocalSlots(top, length);
        s.SP += length;
        s.Locals = length;
    } else if constexpr (IsBodyLocals(step)) {
        // Their removal, of the length they were made with (any other is the handler's).
        if (TOVIC_UNLIKELY(ReadU32(ip + KVMOp_Remove::Length) != s.Locals)) return KAccessorStepEnd::Stop;
        s.SP -= s.Locals;
    } else if constexpr (IsOperandStep<step>()) {
        if (!RunOperandStep<step>(ip, top, s.BP, s.DP, c)) return KAccessorStepEnd::Stop;
    } else if constexpr (op == KVMOp::E_DPDrfNN_Off_SetDP || op == KVMOp::E_DPDrfNN_Push ||
                         op == KVMOp::E_DPDrfNN_PushRef) {
        // A null object raises in the handler, which loads it again from the same word.
        const uint32_t object = LoadU32(c, s.DP);
        if (TOVIC_UNLIKELY(object == 0)) return KAccessorStepEnd::Stop;
        if constexpr (op == KVMOp::E_DPDrfNN_Off_SetDP) {
            s.DP = Offset(object, ReadI32(ip + KVMOp_E_DPDrfNN_Off_SetDP::Off));
        } else {
            s.DP = object;
            WriteU32(top, object);
            if constexpr (op == KVMOp::E_DPDrfNN_PushRef) AddReference(c, object);
        }
    } else if constexpr (op == KVMOp::AssemblyOff_Push) {
        WriteU32(top, Offset(Addr(ip), ReadI32(ip + KVMOp_AssemblyOff_Push::AssemblyOff)));
    } else if constexpr (op == KVMOp::E_Throw) {
        // The return object: pending from here to its drop (the translator saw the route lead
        // to the next instruction). A null one raises in the handler.
        const uint32_t thrown = ReadU32(top - 4);
        if (TOVIC_UNLIKELY(thrown == 0)) return KAccessorStepEnd::Stop;
        s.Exception = thrown;
    } else if constexpr (op == KVMOp::Exception_Is) {
        // The return object's own class is the answer that lets the return check drop it; any
        // other is left to the handler (it walks the class's ancestors).
        const uint32_t target = Offset(Addr(ip), ReadI32(ip + KVMOp_Exception_Is::AssemblyOff));
        if (TOVIC_UNLIKELY(ClassOf(c, s.Exception) != target)) return KAccessorStepEnd::Stop;
        WriteU32(top - 4, 1);
    } else if constexpr (op == KVMOp::SLBoolDrf_FalseJump__Remove) {
        if (TOVIC_UNLIKELY(ReadU32(top - 4) == 0)) return KAccessorStepEnd::Stop;
    } else if constexpr (op == KVMOp::E_SLBoolDrf_FalseJump__Remove && step.Taken) {
        // A condition in the body whose false branch the row holds: a false one jumps and the
        // steps go on where it leads (RunAccessorSteps); a true one takes the branch the row does
        // not hold, which the loop runs from the jump on.
        if (ReadU32(top - 4) != 0) return KAccessorStepEnd::Stop;
        s.Exit = FalseJumpTarget<op>(ip);
        return KAccessorStepEnd::Left;
    } else if constexpr (op == KVMOp::E_SLBoolDrf_FalseJump__Remove) {
        // A condition after the call: a false one jumps, and the run ends where it leads (no
        // exception is pending outside the return object's throw and drop).
        if (ReadU32(top - 4) != 0) return KAccessorStepEnd::Next;
        s.Exit = FalseJumpTarget<op>(ip);
        if (TOVIC_UNLIKELY(!InCode(c, s.Exit))) return KAccessorStepEnd::Stop;
        return KAccessorStepEnd::Left;
    } else if constexpr (op == KVMOp::Exception_Drop) {
        s.Exception = 0;
    } else if constexpr (op == KVMOp::Call) {
        // The body must lie in the code as the translator saw it; otherwise the Call runs alone.
        // One comparison: the row is placed only where its body lies in the code, so the code
        // holds at least its bytes.
        const uint8_t *const body = ip + ReadI32(ip + KVMOp_Call::AssemblyDelta);
        if (TOVIC_UNLIKELY(!CodeHolds(c, body, bodyBytes))) return KAccessorStepEnd::Stop;
        WriteU32(top, Addr(ip) + KVMOp_Call::OpLength);
        WriteU32(top + 4, s.BP);
        s.BP = Addr(top + 8);
        s.Body = body;
    } else if constexpr (op == KVMOp::Return) {
        const uint32_t back = LoadU32(c, s.BP - 8);
        const uint32_t callerBP = LoadU32(c, s.BP - 4);
        if (TOVIC_UNLIKELY(back != Addr(s.Site) + callAt + KVMOp_Call::OpLength)) {
            // The body wrote over its return address: the Return goes there, the run ends.
            if (!InCode(c, Host(c, back))) return KAccessorStepEnd::Stop;
            s.Exit = Host(c, back);
            s.BP = callerBP;
            return KAccessorStepEnd::Left;
        }
        s.BP = callerBP;
    } else if constexpr (op == KVMOp::SLInt_Copy_PrevDrf) {
        Store32(c, ReadU32(top - 8), ReadU32(top - 4));
    } else if constexpr (op == KVMOp::DPDrf_SafePushRef) {
        s.DP = LoadU32(c, s.DP);
        WriteU32(top, s.DP);
        if (s.DP != 0) AddReference(c, s.DP);
    } else if constexpr (OperatorShapeOf(op).Kind == KOperatorKind::Unary) {
        OperateAt<op>(top);
    } else if constexpr (RegisterStepKindOf(op) == KRegisterStepKind::Increment) {
        IncrementAtDP<op>(ip, s.DP, c);
    } else if constexpr (op == KVMOp::E_SL_SafeRefRemove_1) {
        // A count that is not the last goes down by one and both halves are skipped; the last one
        // (a destructor to run), or an object whose constructor never ran, is the handler's.
        const uint32_t object = ReadU32(top - 4);
        if (TOVIC_LIKELY(object != 0)) {
            if (TOVIC_UNLIKELY(LoadU32(c, object + kObjClassLink) == 0) && !IsImageAddress(*s.Run, object))
                return KAccessorStepEnd::Stop;
            const uint32_t countAt = CountWordOf(c, object);
            const uint32_t count = LoadU32(c, countAt);
            if (TOVIC_UNLIKELY(count == 1)) return KAccessorStepEnd::Stop;
            Store32(c, countAt, count - 1);
        }
    } else {
        // Removals, Push and NoExceptionJump (which finds the return object pending): the stack's
        // bytes were checked at the start.
        static_assert(op == KVMOp::Remove || op == KVMOp::E_Remove || op == KVMOp::SL_Remove ||
                          op == KVMOp::E_SL_Remove || op == KVMOp::Push || op == KVMOp::NoExceptionJump,
                      "a step the handlers run");
    }
    return KAccessorStepEnd::Next;
}

// A row's layout, made once for the row (see kRegisterLayout).
template <KFusedStep... steps>
inline constexpr KAccessorLayout<sizeof...(steps)> kAccessorLayout = MakeAccessorLayout(kRowSteps<steps...>);

// The row's steps from the k-th on.
template <size_t k, KFusedStep... steps>
TOVIC_ALWAYS_INLINE bool RunAccessorSteps(KAccessorRun &s, KRegs &r, const KRunContext &c) {
    constexpr const auto &kSteps = kRowSteps<steps...>;
    constexpr const auto &kLayout = kAccessorLayout<steps...>;
    const auto leave = [&](const uint8_t *ip, int32_t sp) __attribute__((always_inline)) {
        r = KRegs{const_cast<uint8_t *>(ip), s.SP + sp, s.BP, s.DP, s.Exception};
    };
    if constexpr (k == sizeof...(steps)) {
        leave(s.Site + kLayout.SiteBytes, kLayout.Sp[k]);
        return true;
    } else {
        const KAccessorStepEnd end = RunAccessorStep<kSteps[k], kLayout.Place[k], kLayout.At[k], kLayout.Sp[k],
                                                     kLayout.CallAt, kLayout.BodyBytes, kLayout.Highest>(s, c);
        if (TOVIC_LIKELY(end == KAccessorStepEnd::Next)) return RunAccessorSteps<k + 1, steps...>(s, r, c);
        if constexpr (kSteps[k].Taken) {
            // The body's next step stands where the jump led, with the rest of the body's steps
            // in the code after it: the steps after it count on from there.
            if (TOVIC_LIKELY(end == KAccessorStepEnd::Left &&
                             CodeHolds(c, s.Exit, kLayout.BodyBytes - kLayout.At[k + 1]))) {
                s.Body = s.Exit - kLayout.At[k + 1];
                return RunAccessorSteps<k + 1, steps...>(s, r, c);
            }
            leave(s.Body + kLayout.At[k], kLayout.Sp[k]);
            return false;
        }
        if (end == KAccessorStepEnd::Left) {
            leave(s.Exit, kLayout.Sp[k + 1]);
            return true;
        }
        // Stopped before the step: its own handler runs it.
        leave((kLayout.Place[k] == KAccessorPlace::Site ? s.Site : s.Body) + kLayout.At[k], kLayout.Sp[k]);
        return false;
    }
}

// Runs the row. False when it stopped before one of its instructions (or before the first,
// having done nothing): r then stands at that instruction, for its own handler to run.
template <KFusedStep... steps> TOVIC_ALWAYS_INLINE bool RunAccessorCall(KRegs &r, const KRunContext &c) {
    constexpr const auto &kLayout = kAccessorLayout<steps...>;
    static_assert(kLayout.Valid, "an accessor call's steps, its Call and its body's Return");
    if (TOVIC_UNLIKELY(r.Exception != 0 || !(StackHoldsRun<kLayout.Lowest, kLayout.Highest>(r.SP, c)))) return false;
    // A copy of the context that the steps' stores cannot change (to the compiler, a store into the
    // machine's memory might reach the context): the words they read stay in host registers
    // between them. A word only a rare path reads is read from the run's own context there
    // (KAccessorRun::Run), so that it is not loaded at every call.
    KAccessorRun s{r.IP, nullptr, r.SP, r.BP, r.DP};
    s.Run = &c;
    const KRunContext context = c;
    return RunAccessorSteps<0, steps...>(s, r, context);
}

// ---- The handlers, one function each (AccessorOps.cpp) -------------------------------------------

// The calls the run loop runs in its own body, not through their functions: the commonest, an
// element read at a local index or at one next to it (alone, or added into a local), a property
// read, an element write and a loop's test of a property on a local object, where the call of a
// function cost about a quarter of their time (the test run as a function costs more than the
// three rows it takes the place of). Each row in the body changes how the loop keeps its
// registers for all of the others, so the rest stay apart.
constexpr bool RunsInTheLoop(KAccessorCall call) {
    using enum KAccessorCall;
    return call == IndexRead4_Local_AtLocal || call == IndexRead4_Local_AtNear || call == PropertyRead4_Local ||
           call == IndexWrite_Local_AtLocal_Local4 || call == IndexWriteCall4 ||
           call == PropertyBranch4_IntLocal_Local || call == IndexReadOperateStore4_Local_AtLocal;
}

// Each runs its row from the registers IP, SP, BP and DP, with no exception pending, and leaves
// the registers in `out`: true when the row ran, false when it stopped before one of its
// instructions (`out` then stands there). The loop passes its registers one by one and takes
// them back one by one, so that it keeps them in host registers around the call.
#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    bool RunAccessor_##name(uint8_t *ip, uint8_t *sp, uint32_t bp, uint32_t dp, const KRunContext &c, KRegs &out);
#include "vm/AccessorCalls.def"

// The handler's function of a row the loop reaches as a row apart (TOVIC_ACCESSOR_FAR, RowsApart.h),
// on the loop's registers: nothing runs with an exception pending.
using KAccessorHandler = bool (*)(uint8_t *ip, uint8_t *sp, uint32_t bp, uint32_t dp, const KRunContext &c, KRegs &out);
template <KAccessorHandler handler> bool RunAccessorOnCopy(KRegs &r, const KRunContext &c) {
    if (TOVIC_UNLIKELY(r.Exception != 0)) return false;
    // The handler hands the registers back into the copy itself (HandBackRegs, RowsApart.h).
    return handler(r.IP, r.SP, r.BP, r.DP, c, r);
}
