#include "output/ObjectsListing.h"

#include "base/ScriptEngine.h"
#include "model/ScriptClass.h"
#include "output/Listings.h"
#include "output/OutputFiles.h"

namespace {

// ":offset  offset-ObjsSize  ClassName" for one prebuilt object.
UString PrebuiltObjectLine(int offset, int objsSize, const KScriptClass &type) {
    return UString(u":") + SignedText(offset) + u"  " + SignedText(offset - objsSize) + u"  " + type.Name;
}

}  // namespace

void KDebugObjsLog::Open(KScriptEngine *engine) {
    if (!Create(engine->ObjsDisasmFileName)) ReportCannotCreateFile(engine, engine->ObjsDisasmFileName);
}

void KDebugObjsLog::WriteListingLine(KScriptEngine *engine, const UString &text) {
    if (!WriteLine(text)) ReportCannotWriteFile(engine, engine->ObjsDisasmFileName);
}

void ListPrebuiltObjects(KScriptEngine &engine) {
    const KScriptEngine::KAssembly &assembly = engine.Assembly;
    KDebugObjsLog &log = engine.ObjsLog;
    log.WriteListingLine(&engine, UString(u"// Assembly part 3"));
    const struct {
        int Offset;
        const KScriptClass *Class;
    } objects[] = {
        {assembly.ExceptionForBreakObj, engine.ClassExceptionForBreak},
        {assembly.ExceptionForContinueObj, engine.ClassExceptionForContinue},
        {assembly.ExceptionReturnObj, engine.ClassExceptionReturn},
    };
    for (const auto &object : objects)
        log.WriteListingLine(&engine, PrebuiltObjectLine(object.Offset, assembly.ObjsSize, *object.Class));
}

void ListStringObject(KScriptEngine &engine, int32_t h, const UString &text) {
    const int32_t s = h + 4;
    engine.ObjsLog.WriteListingLine(&engine, UString(u":") + SignedText(h) + u" (+4)" +
                                                 SignedText(s - engine.Assembly.ObjsSize) + u"  \"" + text + u"\"");
}
