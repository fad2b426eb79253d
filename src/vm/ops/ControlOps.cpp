#include "vm/ops/ControlOps.h"

#include <cstring>
#include <string>

#include "core/Localization.h"
#include "vm/ClassNames.h"
#include "vm/PrintableText.h"
#include "vm/ops/TypeOps.h"

namespace {

// The characters of a string object, up to its NUL unit (and never beyond its length). They
// are counted before anything is allocated, so a fault while reading leaves nothing behind.
UString StringText(const KRunContext &c, uint32_t string) {
    const int32_t length = Load32(c, string + kStrLength);
    const uint32_t limit = length > 0 ? static_cast<uint32_t>(length) : 0;
    const uint8_t *chars = CheckedBlock(c, string + kStrChars, uint64_t{limit} * 2);
    uint32_t units = 0;
    while (units < limit && ReadU16(chars + 2 * units) != 0) ++units;
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), chars, 2 * size_t{units});
    return UString(text.data(), static_cast<int>(units));
}

// The text as the terminal may see it, in quotes.
UString Quoted(const UString &text) { return UString(u"'") + PrintableText(text) + UString(u"'"); }

}  // namespace

void ThrowVirtualAddressOfNull() { ThrowInternal(u"Virtual routine address of a null object"); }

void ReportUnhandledException(const KRunContext &c, uint32_t exception) {
    UString text;
    if (exception != 0) {
        const KScriptEnvironment &env = *c.Env;
        const uint32_t classPointer = ClassOf(c, exception);
        if (classPointer == env.StringClass) {
            text = Quoted(StringText(c, exception));
        } else {
            // An exception with a message shows the message; any other object shows the name of
            // its class, so that one failure without a message is told from another.
            const bool hasMessageField = FirstChainReaches(c, classPointer, env.ExceptionClass);
            const uint32_t message = hasMessageField ? LoadU32(c, exception + kObjFields) : 0;
            text = message != 0 ? Quoted(StringText(c, message)) : PrintableText(ClassNameInImage(c, classPointer));
        }
    }
    PrintInternationalMessage(MessageUnhandledException, text);
}

// The event's area starts at X = SP + EventThisOffset and holds, upwards: the event object, the
// handler counter, the result area, the this slot of a handler, then the arguments. The event
// object holds the address of its handler array (8-byte items: object, code address) at byte 8
// and the number of handlers at byte 12.
KRegs PrepareCallEvent(KRegs r, const KRunContext &c) {
    const uint32_t x = Offset(Addr(r.SP), TOVIC_OPND_I32(E_PrepareCallEvent, EventThisOffset));
    const uint32_t event = LoadU32(c, x);
    if (event == 0) {
        RaiseAtRoute(r, c, KRaisedException::NoObject, KVMOp_E_PrepareCallEvent::ExceptionJump);
        return r;
    }
    const uint32_t resultSize = TOVIC_OPND_U32(E_PrepareCallEvent, ResultSize);
    const uint32_t handlers = LoadU32(c, event + uint32_t(kEventHandlers));
    const uint32_t i = LoadU32(c, x + 4);
    if (i != 0 && resultSize != 0 && LoadU32(c, handlers + kEventItemSize * (i - 1)) == 0) {
        // A handler without object had no this parameter: its result lies 4 bytes higher.
        uint8_t *target = CheckedBlock(c, x + 8, uint64_t{resultSize} + 4);
        std::memmove(target, target + 4, resultSize);
    }
    // A pending exception ends the invocation at the route, as does the end of the handlers.
    if (r.Exception != 0 || static_cast<int32_t>(i) >= Load32(c, event + uint32_t(kEventHandlerCount))) {
        TakeRoute(r, c, KVMOp_E_PrepareCallEvent::ExceptionJump);
        return r;
    }
    const uint32_t item = handlers + kEventItemSize * i;
    Store32(c, x + 4, i + 1);
    Store32(c, x + 8 + resultSize, LoadU32(c, item));
    // A frame pair whose Return, at the next instruction, enters the handler with this
    // instruction as its return address and the invoking routine's BP.
    Reserve(r, c, 16);
    WriteU32(r.SP - 16, Addr(r.IP));
    WriteU32(r.SP - 12, r.BP);
    WriteU32(r.SP - 8, LoadU32(c, item + kEventItemCode));
    WriteU32(r.SP - 4, Addr(r.SP) - 8);
    r.BP = Addr(r.SP);
    Advance<KVMOp::E_PrepareCallEvent>(r);
    return r;
}
