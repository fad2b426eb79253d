#include "output/ObjectsListing.h"

#include "engine/ScriptEngine.h"
#include "output/OutputFiles.h"

void KDebugObjsLog::Open(KScriptEngine *engine) {
    if (!Create(engine->ObjsDisasmFileName)) ReportCannotCreateFile(engine, engine->ObjsDisasmFileName);
}

void KDebugObjsLog::WriteListingLine(KScriptEngine *engine, const UString &text) {
    if (!WriteLine(text)) ReportCannotWriteFile(engine, engine->ObjsDisasmFileName);
}
