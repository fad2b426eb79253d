#include "output/OutputFiles.h"

#include "core/Localization.h"
#include "engine/ScriptEngine.h"
#include "parser/Code.h"

void ReportCannotCreateFile(KScriptEngine *engine, const UString &name) {
    engine->Code->ReportError(InternationalMessage(MessageCannotCreateFile, name));
}

void ReportCannotWriteFile(KScriptEngine *engine, const UString &name) {
    engine->Code->ReportError(InternationalMessage(MessageCannotWriteFile, name));
}
