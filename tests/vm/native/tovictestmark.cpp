// A library whose loading shows: its initialiser, which the loader runs as the library is opened
// and before anything is looked up in it, leaves the file "library-loaded.mark" in the working
// directory.
#include <cstdio>

#include "tovic_native.h"

namespace {
__attribute__((constructor)) void LeaveMark() {
    if (std::FILE *mark = std::fopen("library-loaded.mark", "w")) std::fclose(mark);
}
}  // namespace

TOVIC_EXPORT void _InitLibrary(KScriptEnvironment *, void *, void *, void *) {}

TOVIC_EXPORT int32_t _Loaded() { return 1; }
