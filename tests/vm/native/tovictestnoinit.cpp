// A library that forgot "_InitLibrary".
#include "tovic_native.h"

TOVIC_EXPORT int32_t _Seven() { return 7; }
