#include "codegen/routines/ObjectsArea.h"

#include <cstdint>
#include <cstring>

#include "core/Kexceptions.h"
#include "engine/ScriptEngine.h"
#include "model/ScriptClass.h"
#include "parser/Sources.h"

namespace {

int64_t RoundUpTo4(int64_t size) { return (size + 3) & ~int64_t(3); }

UString SignedText(int32_t value) {
    char16_t digits[12];
    IntToText(value, digits);
    return UString(digits);
}

// ":offset  offset-ObjsSize  ClassName" for one prebuilt object.
UString PrebuiltObjectLine(int offset, int objsSize, const KScriptClass &type) {
    return UString(u":") + SignedText(offset) + u"  " + SignedText(offset - objsSize) + u"  " + type.Name;
}

void ListPrebuiltObjects(KScriptEngine *engine) {
    const KScriptEngine::KAssembly &assembly = engine->Assembly;
    KDebugObjsLog &log = engine->ObjsLog;
    log.WriteListingLine(engine, UString(u"// Assembly part 3"));
    const struct {
        int Offset;
        const KScriptClass *Class;
    } objects[] = {
        {assembly.ExceptionForBreakObj, engine->ClassExceptionForBreak},
        {assembly.ExceptionForContinueObj, engine->ClassExceptionForContinue},
        {assembly.ExceptionReturnObj, engine->ClassExceptionReturn},
    };
    for (const auto &object : objects)
        log.WriteListingLine(engine, PrebuiltObjectLine(object.Offset, assembly.ObjsSize, *object.Class));
}

}  // namespace

void AllocateObjectsArea(KScriptEngine *engine) {
    KScriptEngine::KAssembly &assembly = engine->Assembly;
    if (assembly.Objs != nullptr || assembly.ObjsSize < 0) throw EKUnexpectedExecutionPoint();
    // The reader reserves each literal after rounding the running size up to 4, so the size ends
    // unrounded behind the last literal read, while pass 2 places them in class order: the room
    // ends at the next multiple of 4.
    const int64_t limit = RoundUpTo4(assembly.ObjsSize);
    const int64_t size = RoundUpTo4(limit + engine->Libraries.TotalSize + engine->LibrariesMethods.TotalSize);
    if (size > INT32_MAX) ThrowOutOfMemory();
    uint8_t *block = KStorageDetail::Reallocate(nullptr, uint64_t(size));
    if (block != nullptr) std::memset(block, 0, size_t(size));
    assembly.Objs.reset(block);
    assembly.ObjsLimit = int(limit);
    assembly.ObjsSize = int(size);
    if (engine->Sources->HasOption(KSources::WRITEDISASM)) ListPrebuiltObjects(engine);
}
