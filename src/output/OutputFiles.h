// The failures of the files a compile writes, reported as compile errors at the end of the
// sources: a file that cannot be created (MessageCannotCreateFile) or written in full (MessageCannotWriteFile).
#pragma once

#include "core/Kstrings.h"

class KScriptEngine;

[[noreturn]] void ReportCannotCreateFile(KScriptEngine *engine, const UString &name);
[[noreturn]] void ReportCannotWriteFile(KScriptEngine *engine, const UString &name);
