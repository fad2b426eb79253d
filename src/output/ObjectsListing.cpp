#include "output/ObjectsListing.h"

#include "core/Localization.h"
#include "engine/ScriptEngine.h"
#include "output/OutputMessages.h"
#include "parser/Code.h"

void KDebugObjsLog::Open(KScriptEngine *engine) {
    if (!Create(engine->ObjsDisasmFileName))
        engine->Code->ReportError(InternationalMessage(MessageCannotCreateFile, engine->ObjsDisasmFileName));
}

void KDebugObjsLog::WriteListingLine(KScriptEngine *engine, const UString &text) {
    if (!WriteLine(text))
        engine->Code->ReportError(InternationalMessage(MessageCannotWriteFile, engine->ObjsDisasmFileName));
}
