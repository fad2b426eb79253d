// CallLibrary: a call of a native library method. The call itself (argument passing through the
// platform's convention, the result, a failure raised as ExceptionLibrary) works on the
// environment, so the registers go there and come back.
#pragma once

#include "vm/Interpreter.h"
#include "vm/NativeCall.h"

TOVIC_HANDLER(CallLibrary) {
    SaveRegs(r, c);
    CallLibraryMethod(*c.Env);
    r = LoadRegs(c);
}
