// A library whose "_InitLibrary" fails.
#include <stdexcept>

#include "tovic_native.h"

TOVIC_EXPORT void _InitLibrary(KScriptEnvironment *, void *, void *, void *) {
    throw std::runtime_error("cannot start");
}

TOVIC_EXPORT int32_t _Seven() { return 7; }
