// The run loop: fetch and dispatch.
//
// Dispatch is GCC's computed goto over a 256-entry table made from Opcodes.def; each handler
// ends with its own copy of the dispatch, which writes the trace line when tracing and jumps to
// the next handler. IP is not checked here: the handlers that move it other than linearly check
// the target (JumpTo), and the bytes after the code read as opcode 0, an invalid opcode, so a
// program that runs off the end stops there. Define TOVIC_SWITCH_DISPATCH to use a plain switch
// instead. The loop is a template on the trace flag, so a run without trace pays nothing for it.

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "vm/Interpreter.h"
#include "vm/Trace.h"
#include "vm/ops/Families.h"

#if !defined(TOVIC_SWITCH_DISPATCH) && !defined(__GNUC__)
#define TOVIC_SWITCH_DISPATCH
#endif

namespace {

constexpr int kMessageNormalExit = 78;
constexpr int kMessageInternalError = 79;

TOVIC_COLD KLoopEnd InvalidOpcode(const KRunContext &c, const uint8_t *ip) {
    PrintInternationalMessage(kMessageInternalError, UString(u"OpOffset=") + DecimalText(ip - c.CodeBegin) +
                                                         UString(u"; ") + UString(u"Invalid opcode=") +
                                                         DecimalText(*ip));
    return KLoopEnd{-1};
}

// NormalExit: the result is the int at the bottom of the stack, where the start procedure left it.
TOVIC_COLD KLoopEnd NormalExit(const KRunContext &c) {
    const int32_t result = ReadI32(c.StackBase);
    PrintInternationalMessage(kMessageNormalExit, DecimalText(result));
    return KLoopEnd{result};
}

// A failure inside a handler is reported with the offset of r.IP, which handlers move only once
// they cannot fail any more.
template <bool kTrace> KLoopEnd Loop(const KRunContext &c, KTraceWriter *trace) {
    KRegs r = LoadRegs(c);
    try {
#define TOVIC_TRACE()                                                                                        \
    if constexpr (kTrace) trace->Line(static_cast<uint32_t>(r.IP - c.CodeBegin));

#define TOVIC_ENDING_OR_EXEC(name, next)                                                                               \
    if constexpr (KVMOp::name == KVMOp::NormalExit) {                                                                  \
        return NormalExit(c);                                                                                          \
    } else if constexpr (KVMOp::name == KVMOp::UnhandledExceptionExit) {                                               \
        return KLoopEnd{-1};                                                                                           \
    } else {                                                                                                           \
        Exec<KVMOp::name>(r, c);                                                                                       \
        next;                                                                                                          \
    }

#ifndef TOVIC_SWITCH_DISPATCH
        // Static, so the dispatch needs no frame register; the label addresses are the same on
        // every call, so filling it again is harmless.
        static const void *table[kVMOpcodeCount];
        for (const void *&entry : table) entry = &&invalid_opcode;
#define TOVIC_OP(number, name, ...) table[number] = &&op_##name;
#define TOVIC_OP_NOT_RUN(number, name, ...)
#include "vm/Opcodes.def"

#define TOVIC_DISPATCH()                                                                                               \
    do {                                                                                                               \
        TOVIC_TRACE()                                                                                        \
        goto *table[*r.IP];                                                                                            \
    } while (0)

        TOVIC_DISPATCH();
#define TOVIC_OP(number, name, ...) op_##name : TOVIC_ENDING_OR_EXEC(name, TOVIC_DISPATCH())
#define TOVIC_OP_NOT_RUN(number, name, ...)
#include "vm/Opcodes.def"
#undef TOVIC_DISPATCH

    invalid_opcode:
        return InvalidOpcode(c, r.IP);

#else  // TOVIC_SWITCH_DISPATCH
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
    return trace != nullptr ? Loop<true>(c, trace) : Loop<false>(c, nullptr);
}
