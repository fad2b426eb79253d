// The string instructions: strings made from a byte, from UTF-16 memory, from an int, from a
// double and from an address range; concatenation, append and equality. The operands stay on
// the stack and the result goes directly below them; every new string has count 1, held by the
// result slot. The work is done out of line (vm/RuntimeStrings.h).
#pragma once

#include "vm/Interpreter.h"
#include "vm/RuntimeStrings.h"
#include "vm/ops/ArithmeticOps.h"

TOVIC_HANDLER(SLChar_CastString_SLP) {
    constexpr uint32_t unitAt = StackWidth<KUnit>();
    const uint32_t s = NewRTString(c.Env->StringClass, r.SP - unitAt, 1);
    WriteU32(r.SP - unitAt - StackWidth<KRef>(), s);
    Advance<KVMOp::SLChar_CastString_SLP>(r);
}

TOVIC_HANDLER(SLCharPtr_CastString_SLP) {
    SetStackU32(r, 2, NewRTStringFromMemory(c.Env->StringClass, StackU32(r, 1)));
    Advance<KVMOp::SLCharPtr_CastString_SLP>(r);
}

TOVIC_HANDLER(SLInt_CastString_SLP) {
    SetStackU32(r, 2, NewRTStringFromInt(c.Env->StringClass, StackI32(r, 1)));
    Advance<KVMOp::SLInt_CastString_SLP>(r);
}

TOVIC_HANDLER(SLDouble_CastString_SLP) {
    constexpr uint32_t valueAt = StackWidth<double>();
    const uint32_t s = NewRTStringFromDouble(c.Env->StringClass, ReadAs<double>(r.SP - valueAt));
    WriteU32(r.SP - valueAt - StackWidth<KRef>(), s);
    Advance<KVMOp::SLDouble_CastString_SLP>(r);
}

TOVIC_HANDLER(SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP) {
    SetStackU32(r, 3, NewRTStringFromRange(c.Env->StringClass, StackI32(r, 2), StackI32(r, 1)));
    Advance<KVMOp::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP>(r);
}

// Two nulls make nothing: the result area stays as the compiler reserved it.
TOVIC_HANDLER(SLPString_Add_SLString_SLPP) {
    const uint32_t s = RTStringConcat(StackU32(r, 2), StackU32(r, 1));
    if (s != 0) SetStackU32(r, 3, s);
    Advance<KVMOp::SLPString_Add_SLString_SLPP>(r);
}

TOVIC_HANDLER(SLPString_Append_SLString) {
    SetStackU32(r, 2, RTStringAppend(*c.Env, StackU32(r, 2), StackU32(r, 1)));
    Advance<KVMOp::SLPString_Append_SLString>(r);
}

TOVIC_HANDLER(SLPStr_CompareE_SLStr_SLPP) {
    SetStackI32(r, 3, RTStringsEqual(StackU32(r, 2), StackU32(r, 1)) ? 1 : 0);
    Advance<KVMOp::SLPStr_CompareE_SLStr_SLPP>(r);
}

TOVIC_HANDLER(SLPStr_CompareNE_SLStr_SLPP) {
    SetStackI32(r, 3, RTStringsEqual(StackU32(r, 2), StackU32(r, 1)) ? 0 : 1);
    Advance<KVMOp::SLPStr_CompareNE_SLStr_SLPP>(r);
}
