// The failures of the files a compile writes, reported as compile errors through the engine's
// reader: a file that cannot be created (MessageCannotCreateFile) or written in full (MessageCannotWriteFile).
#pragma once

#include "core/Kstrings.h"

class KScriptEngine;

[[noreturn]] void ReportCannotCreateFile(KScriptEngine *engine, const UString &name);
[[noreturn]] void ReportCannotWriteFile(KScriptEngine *engine, const UString &name);
