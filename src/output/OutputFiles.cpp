#include "output/OutputFiles.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "parser/Code.h"

// Both stand where the reader stopped, as every error found after the last source was read.
void ReportCannotCreateFile(KScriptEngine *engine, const UString &name) {
    engine->Diagnostics->ReportErrorAtPosition(InternationalMessage(MessageCannotCreateFile, name),
                                               engine->Code->Position);
}

void ReportCannotWriteFile(KScriptEngine *engine, const UString &name) {
    engine->Diagnostics->ReportErrorAtPosition(InternationalMessage(MessageCannotWriteFile, name),
                                               engine->Code->Position);
}
