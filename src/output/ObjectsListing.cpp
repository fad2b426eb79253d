/*
 * Writes lines of the objects listing through the one log in the engine's output state, which must
 * be opened first. A failed line ends in a compile error inside the log, so callers have no result
 * to check. Places are shown from the start and from the end of the objects area.
 */
#include "output/ObjectsListing.h"

#include "base/ScriptEngine.h"
#include "model/ScriptClass.h"
#include "output/Listings.h"
#include "output/OutputFiles.h"
#include "output/OutputState.h"

namespace {

// ":offset  offset-ObjsSize  ClassName" for one prebuilt object.
UString PrebuiltObjectLine(int offset, int objsSize, const KScriptClass &type) {
    // Offset 16 in an area of 400 bytes prints ":16  -384  " and the class name.
    return UString(u":") + SignedText(offset) + u"  " + SignedText(offset - objsSize) + u"  " + type.Name;
}

}  // namespace

void KDebugObjsLog::Open(KScriptEngine *engine) {
    const UString &name = engine->Output->ObjsDisasmFileName;
    if (!Create(name)) ReportCannotCreateFile(engine, name);
}

void KDebugObjsLog::WriteListingLine(KScriptEngine *engine, const UString &text) {
    if (!WriteLine(text)) ReportCannotWriteFile(engine, engine->Output->ObjsDisasmFileName);
}

void ListPrebuiltObjects(KScriptEngine &engine) {
    KDebugObjsLog &log = engine.Output->ObjsLog;
    log.WriteListingLine(&engine, UString(u"// Assembly part 3"));
    // Copies the offsets at the call, so the objects must be placed by then; the classes must not
    // be null.
    const struct {
        int Offset;
        const KScriptClass *Class;
    } objects[] = {
        {engine.ExceptionForBreakObj, engine.ClassExceptionForBreak},
        {engine.ExceptionForContinueObj, engine.ClassExceptionForContinue},
        {engine.ExceptionReturnObj, engine.ClassExceptionReturn},
    };
    for (const auto &object : objects)
        log.WriteListingLine(&engine, PrebuiltObjectLine(object.Offset, engine.ObjsSize, *object.Class));
}

void ListStringObject(KScriptEngine &engine, int32_t h, const UString &text) {
    // With `h` 100 and ObjsSize 400 the line starts ":100 (+4)-296". The text is not escaped, so a
    // line break in it also breaks the line.
    const int32_t s = h + 4;
    engine.Output->ObjsLog.WriteListingLine(&engine, UString(u":") + SignedText(h) + u" (+4)" +
                                                         SignedText(s - engine.ObjsSize) + u"  \"" + text + u"\"");
}
