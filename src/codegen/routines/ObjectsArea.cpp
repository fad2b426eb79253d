#include "codegen/routines/ObjectsArea.h"

#include <cstdint>
#include <cstring>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"

namespace {

int64_t RoundUpTo4(int64_t size) { return (size + 3) & ~int64_t(3); }

}  // namespace

void AllocateObjectsArea(KScriptEngine *engine) {
    KAssembly &assembly = engine->Codegen->Assembly;
    if (assembly.Objs != nullptr || engine->ObjsSize < 0) throw EKUnexpectedExecutionPoint();
    // The reader reserves each literal after rounding the running size up to 4, so the size ends
    // unrounded behind the last literal read, while pass 2 places them in class order: the room
    // ends at the next multiple of 4.
    const int64_t limit = RoundUpTo4(engine->ObjsSize);
    const int64_t size = RoundUpTo4(limit + engine->Libraries.TotalSize + engine->LibrariesMethods.TotalSize);
    if (size > INT32_MAX) ThrowOutOfMemory();
    uint8_t *block = KStorageDetail::Reallocate(nullptr, uint64_t(size));
    if (block != nullptr) std::memset(block, 0, size_t(size));
    assembly.Objs.reset(block);
    assembly.ObjsLimit = int(limit);
    engine->ObjsSize = int(size);
}
