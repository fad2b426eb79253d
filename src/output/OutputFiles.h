// The failures of the files a compile writes, reported as compile errors through the engine's
// reader: a file that cannot be created (message 59) or written in full (message 60).
#pragma once

#include "core/Kstrings.h"

class KScriptEngine;

inline constexpr int OutputMessageCannotCreate = 59;
inline constexpr int OutputMessageCannotWrite = 60;

[[noreturn]] void ReportCannotCreateFile(KScriptEngine *engine, const UString &name);
[[noreturn]] void ReportCannotWriteFile(KScriptEngine *engine, const UString &name);
