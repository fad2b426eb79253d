// Linking a program to its native libraries: each library record names a shared object in the
// program's directory, which is loaded and initialised once per run; each method record names an
// export of its library, which is looked up before the program starts.
#pragma once

#include <cstdint>

#include "core/Kstrings.h"

class KAssemblyFile;
class KScriptEnvironment;

// Loads every library of the environment's native tables (LoadImage filled them) and resolves
// every method, in that order, storing the host handles and addresses in those tables:
//   - a library is <directory>/<name>.so, opened at once and locally, and never unloaded; the
//     directory is the request's, or the program's own when the request names none; a name
//     holding a '/' (a file elsewhere) fails as a library that cannot be loaded, and every name
//     is checked before the first library is opened;
//   - its "_InitLibrary" is called with the environment and the library callbacks;
//   - a method is the export "_" + its name in UTF-8.
// Failures throw KRuntimeError with the text of MessageLibraryNotLoaded (the full path),
// MessageInitLibraryFailed (an exception left "_InitLibrary") or MessageMethodNotFound (a missing export and
// its library). Also forgets any call interfaces the environment kept from an earlier image.
void LoadNativeLibraries(const KAssemblyFile &request, KScriptEnvironment &environment);

// The export of the method record at `record`: "_" + the method's name.
UString NativeMethodExportName(uint32_t record);

// The directory native libraries are loaded from when the request names none: the one holding
// the running program, with its trailing '/'.
UString ProgramDirectory();

// The callback handed to "_InitLibrary": a new run-time string of the text, as a host address;
// null when the machine's memory is exhausted.
void *LibraryNewRTStringFromText(KScriptEnvironment *environment, const char16_t *text) noexcept;
