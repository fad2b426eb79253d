#include "output/OutputFiles.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"

// Both stand at the end of the sources, as every error found after the last source was read.
void ReportCannotCreateFile(KScriptEngine *engine, const UString &name) {
    engine->Diagnostics->ReportErrorAtPosition(InternationalMessage(MessageCannotCreateFile, name), engine->SourcesEnd);
}

void ReportCannotWriteFile(KScriptEngine *engine, const UString &name) {
    engine->Diagnostics->ReportErrorAtPosition(InternationalMessage(MessageCannotWriteFile, name), engine->SourcesEnd);
}
