// The run loop: fetch and dispatch.
//
// Dispatch is GCC's computed goto over a table made from Opcodes.def and Superinstructions.def;
// each handler ends with its own copy of the dispatch, which writes the trace line when tracing
// and jumps to the next handler. The plain loop dispatches on the opcode byte at IP; the
// translated loop on the entry of the translated form (Translator.h) at IP's code offset, which
// may be a superinstruction. IP is not checked here: the handlers that move it other than linearly check
// the target (JumpTo), and the bytes after the code read as opcode 0, an invalid opcode, so a
// program that runs off the end stops there. Define TOVIC_SWITCH_DISPATCH to use a plain switch
// instead (the plain loop only). The loop is a template on the form it dispatches on.

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "vm/Interpreter.h"
#include "vm/Trace.h"
#include "vm/Translator.h"
#include "vm/ops/AccessorOps.h"
#include "vm/ops/Families.h"
#include "vm/ops/Rows.h"
#include "vm/ops/RowsApart.h"

#if !defined(TOVIC_SWITCH_DISPATCH) && !defined(__GNUC__)
#define TOVIC_SWITCH_DISPATCH
#endif

namespace {

TOVIC_COLD KLoopEnd InvalidOpcode(const KRunContext &c, const uint8_t *ip) {
    PrintInternationalMessage(MessageVmInternalError, UString(u"OpOffset=") + DecimalText(ip - c.CodeBegin) +
                                                          UString(u"; ") + UString(u"Invalid opcode=") +
                                                          DecimalText(*ip));
    return KLoopEnd{-1};
}

// NormalExit: the result is the int at the bottom of the stack, where the start procedure left it.
TOVIC_COLD KLoopEnd NormalExit(const KRunContext &c) {
    const int32_t result = ReadI32(c.StackBase);
    PrintInternationalMessage(MessageNormalExit, DecimalText(result));
    return KLoopEnd{result};
}

// Under AddressSanitizer every accessor call runs through its handler's function, as every row runs
// apart (RowsApart.h): inlined into the one loop function, the instrumented code made the compiler's
// work grow much faster than its size, and the checked build is for finding faults, not for speed.
// The code is the same either way, and so are the registers a failure inside it leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAccessorsInTheLoop = false;
#else
constexpr bool kAccessorsInTheLoop = true;
#endif

// The rows the loop holds (RowsInTheLoop.def) run in its body, each at a label of its own.
namespace loop_rows {
using enum KVMOp;
template <KFusedOp op> struct KLoopRow;
#define TOVIC_FUSED(name, ...)                                                                                         \
    template <> struct KLoopRow<KFusedOp::name> {                                                                      \
        static TOVIC_ALWAYS_INLINE bool Run(KRegs &r, const KRunContext &c) { return ExecSequence<__VA_ARGS__>(r, c); } \
    };
#include "vm/Superinstructions.def"
}  // namespace loop_rows
using loop_rows::KLoopRow;

// Runs the row `op`, one the loop does not hold, at IP through its function apart: all of them
// share one label of the loop, so the loop's code does not grow with their number. False when it
// stopped before one of its instructions (r stands there).
TOVIC_ALWAYS_INLINE bool RunRowApart(KRegs &r, const KRunContext &c, uint32_t op) {
    const KRowApart &apart = (*kRowsApart[RowUnitOf(static_cast<KFusedOp>(op))])[op];
    if (apart.InRegisters) {
        if (TOVIC_UNLIKELY(r.Exception != 0)) return false;  // the instructions run one by one
        return TakeRowExit(r, apart.InRegisters(r.IP, r.SP, r.BP, r.DP, c));
    }
    // Filled word by word from the loop's registers (a copy of the whole struct read them back as
    // 16-byte words just after writing them one by one, which stalled: see HandBackRegs).
    KRegs copy{r.IP, r.SP, r.BP, r.DP, r.Exception};
    bool done = false;
    try {
        done = apart.OnCopy(copy, c);
    } catch (...) {
        r = copy;  // at the instruction that failed, for the loop's report
        throw;
    }
    r = copy;
    return done;
}

// The dispatch number at IP in the translated form: entries are two bytes, indexed by the code
// offset; `bias` is the form's address less twice the code's.
TOVIC_ALWAYS_INLINE uint16_t TranslatedEntry(uintptr_t bias, const uint8_t *ip) {
    return *reinterpret_cast<const uint16_t *>(bias + 2 * reinterpret_cast<uintptr_t>(ip));
}

// Runs an instruction's handler. The ending instructions have none: the loop returns at them
// without calling this, and the call being a template's keeps their rows from asking for one.
template <KVMOp op> TOVIC_ALWAYS_INLINE void Handle(KRegs &r, const KRunContext &c) { Exec<op>(r, c); }

// A failure inside a handler is reported with the offset of r.IP, which handlers move only once
// they cannot fail any more. kTranslated: dispatch through the translated form (never traced);
// otherwise on the opcode byte, writing the trace line first when there is a trace.
template <bool kTranslated> KLoopEnd Loop(const KRunContext &c, KTraceWriter *trace) {
    KRegs r = LoadRegs(c);
    [[maybe_unused]] const uintptr_t bias =
        reinterpret_cast<uintptr_t>(c.Translated) - 2 * reinterpret_cast<uintptr_t>(c.CodeBegin);
    try {
#define TOVIC_TRACE()                                                                                                  \
    if constexpr (!kTranslated) {                                                                                      \
        if (trace != nullptr) trace->Line(static_cast<uint32_t>(r.IP - c.CodeBegin));                                  \
    }

#define TOVIC_ENDING_OR_EXEC(name, next)                                                                               \
    if constexpr (KVMOp::name == KVMOp::NormalExit) {                                                                  \
        return NormalExit(c);                                                                                          \
    } else if constexpr (KVMOp::name == KVMOp::UnhandledExceptionExit) {                                               \
        return KLoopEnd{-1};                                                                                           \
    } else {                                                                                                           \
        Handle<KVMOp::name>(r, c);                                                                                     \
        next;                                                                                                          \
    }

#ifndef TOVIC_SWITCH_DISPATCH
        // Static, so the dispatch needs no frame register; the label addresses are the same on
        // every call, so filling it again is harmless.
        static const void *table[kDispatchCount];
        for (const void *&entry : table) entry = &&invalid_opcode;
#define TOVIC_OP(number, name, ...) table[number] = &&op_##name;
#define TOVIC_OP_NOT_RUN(number, name, ...)
#include "vm/Opcodes.def"

#define TOVIC_DISPATCH()                                                                                               \
    do {                                                                                                               \
        TOVIC_TRACE()                                                                                                  \
        if constexpr (kTranslated) {                                                                                   \
            goto *table[TranslatedEntry(bias, r.IP)];                                                                  \
        } else {                                                                                                       \
            goto *table[*r.IP];                                                                                        \
        }                                                                                                              \
    } while (0)

        if constexpr (kTranslated) {
            // The superinstructions exist only in the translated loop.
            using enum KVMOp;
            // Every row and accessor call runs apart unless the loop holds it (below): the rows in
            // the loop and the commoner accessor calls have labels of their own; the rarer calls
            // (TOVIC_ACCESSOR_FAR) are set in this one loop, so that the loop's code does not grow
            // with their number.
            for (uint32_t entry = kVMOpcodeCount; entry < kVMOpcodeCount + kFusedOpCount + kAccessorCallCount; ++entry)
                table[entry] = &&row_apart;
#if TOVIC_LOOP_HOLDS_ROWS
#define TOVIC_IN_THE_LOOP(name) table[FusedDispatch(KFusedOp::name)] = &&fused_##name;
#include "vm/RowsInTheLoop.def"
#endif
#define TOVIC_ACCESSOR(name, ...) table[AccessorDispatch(KAccessorCall::name)] = &&accessor_##name;
#define TOVIC_ACCESSOR_FAR(name, ...)
#include "vm/AccessorCalls.def"
            table[kReleaseCallingDispatch] = &&release_calling;
            TOVIC_DISPATCH();
            // A release whose second half does not follow it: run as in the plain loop, which
            // knows no quiet destructors (a damaged image only).
        release_calling : {
            KRunContext plain = c;
            plain.Translated = nullptr;
            switch (static_cast<KVMOp>(*r.IP)) {
#define TOVIC_RELEASE_CASE(first, second)                                                                              \
    case KVMOp::first:                                                                                                 \
        Handle<KVMOp::first>(r, plain);                                                                                \
        break;
                TOVIC_RELEASES(TOVIC_RELEASE_CASE)
#undef TOVIC_RELEASE_CASE
            default:
                return InvalidOpcode(c, r.IP);
            }
        }
            TOVIC_DISPATCH();
        row_apart:
            if (!RunRowApart(r, c, TranslatedEntry(bias, r.IP) - kVMOpcodeCount)) goto *table[*r.IP];
            TOVIC_DISPATCH();
#if TOVIC_LOOP_HOLDS_ROWS
#define TOVIC_IN_THE_LOOP(name)                                                                                        \
    fused_##name : if (!KLoopRow<KFusedOp::name>::Run(r, c)) goto *table[*r.IP];                                    \
    TOVIC_DISPATCH();
#include "vm/RowsInTheLoop.def"
#endif
            // An accessor call runs nothing with an exception pending; one that stopped leaves r
            // at the instruction its own handler is to run. The commonest run here, the rest in
            // their handlers' functions (RunsInTheLoop); the rarer ones (TOVIC_ACCESSOR_FAR) as
            // the rows apart do, through their one label.
#define TOVIC_ACCESSOR_FAR(name, ...)
#define TOVIC_ACCESSOR(name, ...)                                                                                      \
    accessor_##name : {                                                                                                \
        if (TOVIC_UNLIKELY(r.Exception != 0)) goto *table[*r.IP];                                                      \
        if constexpr (kAccessorsInTheLoop && RunsInTheLoop(KAccessorCall::name)) {                                     \
            if (!RunAccessorCall<__VA_ARGS__>(r, c)) goto *table[*r.IP];                                               \
        } else {                                                                                                       \
            KRegs out;                                                                                                 \
            const bool done = RunAccessor_##name(r.IP, r.SP, r.BP, r.DP, c, out);                                      \
            r.IP = out.IP;                                                                                             \
            r.SP = out.SP;                                                                                             \
            r.BP = out.BP;                                                                                             \
            r.DP = out.DP;                                                                                             \
            r.Exception = out.Exception;                                                                               \
            if (!done) goto *table[*r.IP];                                                                             \
        }                                                                                                              \
    }                                                                                                                  \
    TOVIC_DISPATCH();
#include "vm/AccessorCalls.def"
        }

        TOVIC_DISPATCH();
#define TOVIC_OP(number, name, ...) op_##name : TOVIC_ENDING_OR_EXEC(name, TOVIC_DISPATCH())
#define TOVIC_OP_NOT_RUN(number, name, ...)
#include "vm/Opcodes.def"
#undef TOVIC_DISPATCH

    invalid_opcode:
        return InvalidOpcode(c, r.IP);

#else  // TOVIC_SWITCH_DISPATCH: the plain loop only
        for (;;) {
            TOVIC_TRACE()
            switch (*r.IP) {
#define TOVIC_OP(number, name, ...)                                                                                    \
    case number:                                                                                                       \
        TOVIC_ENDING_OR_EXEC(name, continue)
#define TOVIC_OP_NOT_RUN(number, name, ...)
#include "vm/Opcodes.def"
            default:
                return InvalidOpcode(c, r.IP);
            }
        }
#endif
#undef TOVIC_TRACE
#undef TOVIC_ENDING_OR_EXEC
    } catch (...) {
        c.Env->IP = Addr(r.IP);
        throw;
    }
}

}  // namespace

void ThrowOutsideCode(const KRunContext &c, const uint8_t *target) {
    ThrowInternal(UString(u"Instruction pointer outside the code: ") + DecimalText(target - c.CodeBegin));
}

KLoopEnd RunLoop(const KRunContext &c, KTraceWriter *trace) {
#ifndef TOVIC_SWITCH_DISPATCH
    if (trace == nullptr && c.Translated != nullptr) return Loop<true>(c, nullptr);
#endif
    return Loop<false>(c, trace);
}
