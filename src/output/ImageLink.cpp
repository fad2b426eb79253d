/*
 * Turns the indexes and offsets held in the finished code into distances, and fills in the parts
 * of the objects area that depend on final sizes. The image is laid out as static pool, RTTI,
 * objects and code, with the library table and then the method table closing the objects area.
 * Alignment has to come first, since it changes sizes the distances are computed from. Linking
 * overwrites operands in place, so a second run would take distances for indexes.
 */
#include "output/ImageLink.h"

#include <cstring>

#include "base/ScriptEngine.h"
#include "codegen/code/Assembly.h"
#include "codegen/code/LinkTargets.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "output/ImageWriter.h"
#include "output/RttiPostLink.h"
#include "vm/ImageFormat.h"

namespace {

// The outer remainder covers sizes that are already multiples: 10 gives 2, 12 gives 0 rather than
// 4.
uint32_t PaddingTo4(uint32_t size) { return (4 - size % 4) % 4; }

// A place of `width` bytes inside a block of `size` bytes; anything else is an internal error.
uint8_t *Inside(uint8_t *block, uint64_t size, int64_t at, uint32_t width) {
    // The sign is tested before the cast, which would turn a negative place into a huge one. In a
    // block of 12 bytes, 4 bytes fit at 8 but not at 9.
    if (block == nullptr || at < 0 || uint64_t(at) + width > size) throw EKUnexpectedExecutionPoint();
    return block + at;
}

// The sizes every link is computed from, all final.
struct KParts {
    int32_t Rtti;    // R
    int32_t Objs;    // O
    int32_t LibraryTable;  // LB
    int32_t MethodTable;   // MB
};

class KLinker {
public:
    // The sizes are copied here, so no part may grow before Run has ended.
    KLinker(KScriptEngine *engine, KAssembly &assembly, const KLinkTargets &targets)
        : engine(engine), assembly(assembly), targets(targets), code(assembly.AssemblyCode),
          parts{int32_t(assembly.Rtti->Size()), engine->ObjsSize, engine->Libraries.TotalSize,
                engine->LibrariesMethods.TotalSize} {}

    void Run();

private:
    uint8_t *Operand(int32_t p) { return Inside(code.Block(), code.Size(), int64_t(p) + 4, 4); }
    uint8_t *Obj(int64_t at, uint32_t width = 4) {
        return Inside(assembly.Objs.get(), uint64_t(uint32_t(parts.Objs)), at, width);
    }
    void PutObj(int64_t at, int32_t value) { WriteI32(Obj(at), value); }
    // Rewrites the operand of every instruction of post-link list `list` from what it holds.
    template <class Rewrite> void Resolve(int list, Rewrite resolve) {
        // The callback gets the operand's present value and the instruction's position p, from
        // which the distance is counted; the operand itself sits at p + 4.
        for (int32_t p : code.PostLinks[list]) WriteI32(Operand(p), resolve(ReadI32(Operand(p)), p));
    }
    // An object's header at object pointer `object` (an objects-area offset): the header word of
    // the class's first row and the link to its class pointer.
    void ObjectHeader(int64_t object, const KScriptClass &type) {
        PutObj(object + kObjRefCount, 1);
        PutObj(object + kObjHeaderWord, type.Rttis[0].PartOffsetPlus4);
        // Counted from the object pointer: with R = 600, a class pointer at RTTI offset 200 and an
        // object at 48, the link is 200 - 600 - 48 = -448.
        PutObj(object + kObjClassLink,
               FirstRowPosition(type) + int32_t(kRttiClassPointerInRow) - parts.Rtti - int32_t(object));
    }
    void Name(int64_t at, const KScriptLexeme &name);
    void LibraryTables();

    KScriptEngine *engine;
    KAssembly &assembly;
    const KLinkTargets &targets;
    KBytecode &code;
    KParts parts;
};

void KLinker::Name(int64_t at, const KScriptLexeme &name) {
    const int64_t units = name.End.Pointer - name.Begin.Pointer;
    // Room for the whole name and its two terminating zero bytes is checked at once: three units
    // need 8 bytes.
    uint8_t *place = Obj(at, uint32_t(2 * units + 2));
    for (int64_t u = 0; u < units; ++u) {
        place[2 * u] = uint8_t(name.Begin.Pointer[u]);
        place[2 * u + 1] = uint8_t(name.Begin.Pointer[u] >> 8);
    }
    place[2 * units] = place[2 * units + 1] = 0;
}

void KLinker::LibraryTables() {
    const int64_t libraries = int64_t(parts.Objs) - parts.LibraryTable - parts.MethodTable;
    for (const KLibraryItem &library : engine->Libraries) {
        const int64_t at = libraries + library.RecordOffset;
        PutObj(at + kLibHandle, 0);
        PutObj(at + kLibNameLength, int32_t(NameLength(library.Name)));
        Name(at + kLibName, library.Name);
    }
    const int64_t methods = int64_t(parts.Objs) - parts.MethodTable;
    for (const KLibraryMethodItem &method : engine->LibrariesMethods) {
        const int64_t at = methods + method.RecordOffset;
        PutObj(at + kMethodAddress, 0);
        const int32_t library = engine->Libraries[method.LibraryIndex].RecordOffset;
        // The library table starts LB bytes before the method table, so library offset 40, LB = 80
        // and method offset 24 give 40 - 80 - 24 = -64.
        PutObj(at + kMethodLibraryLink, library - parts.LibraryTable - method.RecordOffset);
        PutObj(at + kMethodNameLength, int32_t(NameLength(method.Name)));
        Name(at + kMethodName, method.Name);
    }
}

void KLinker::Run() {
    const int32_t k = int32_t(CodePartOffset(*engine, assembly));
    // These operands start as offsets in the whole image, so the code's own offset k is subtracted
    // too: target 16, k = 916 and p = 40 give -940.
    Resolve(KBytecode::PostLinkData, [&](int32_t target, int32_t p) { return target - k - p; });
    Resolve(KBytecode::PostLinkClass, [&](int32_t index, int32_t p) {
        const KScriptClass::KRtti &row = *targets.Rttis.At(index);
        // RTTI starts R + O bytes before the code: a class pointer at RTTI offset 200 with R =
        // 600, O = 300 and p = 40 gives -740.
        return WrittenRowPosition(row) + int32_t(kRttiClassPointerInRow) - parts.Rtti - parts.Objs - p;
    });
    const int32_t prebuilt[] = {engine->ExceptionForBreakObj, engine->ExceptionForContinueObj,
                                engine->ExceptionReturnObj};
    const KScriptClass *prebuiltClasses[] = {engine->ClassExceptionForBreak, engine->ClassExceptionForContinue,
                                             engine->ClassExceptionReturn};
    for (int i = 0; i < 3; ++i) {
        if (prebuiltClasses[i] == nullptr) throw EKUnexpectedExecutionPoint();
        // The stored offset is that of the block, while ObjectHeader expects the object pointer,
        // kBlockToObject further on.
        ObjectHeader(int64_t(prebuilt[i]) + kBlockToObject, *prebuiltClasses[i]);
    }
    Resolve(KBytecode::PostLinkString, [&](int32_t object, int32_t p) {
        if (engine->ClassString == nullptr) throw EKUnexpectedExecutionPoint();
        // Instructions that share a literal write its header again with the same values.
        ObjectHeader(object, *engine->ClassString);
        return object - parts.Objs - p;
    });
    LibraryTables();
    Resolve(KBytecode::PostLinkLibrary, [&](int32_t index, int32_t p) {
        // The method table ends where the code begins: record offset 24 in a table of 100 bytes
        // lies 76 before the code, and with p = 40 the distance is -116.
        return engine->LibrariesMethods[index].RecordOffset - parts.MethodTable - p;
    });
    Resolve(KBytecode::PostLinkRoutine, [&](int32_t index, int32_t p) {
        const KScriptObjRoutine &routine = *targets.Routines.At(index);
        if (routine.CodePosition < 0)
            throw EKInternalError(UString(u"a call to routine '") + routine.Name + UString(u"' that has no code"));
        return routine.CodePosition - p;
    });
}

}  // namespace

void AlignAssemblyParts(KScriptEngine *engine, KAssembly &assembly) {
    if (assembly.Rtti == nullptr) throw EKUnexpectedExecutionPoint();
    // The limit leaves room for the padding, so the sum below cannot overflow an int.
    if (engine->StaticPoolSize < 0 || engine->StaticPoolSize > INT32_MAX - 3) ThrowOutOfMemory();
    engine->StaticPoolSize += int(PaddingTo4(uint32_t(engine->StaticPoolSize)));
    assembly.Rtti->Expand(PaddingTo4(assembly.Rtti->Size()));
    const uint32_t padding = PaddingTo4(assembly.AssemblyCode.Size());
    assembly.AssemblyCode.Expand(padding);
    assembly.AssemblyCode.TailPadding = int32_t(padding);
}

void LinkAssemblyCode(KScriptEngine *engine, KAssembly &assembly, const KLinkTargets &targets) {
    if (assembly.Rtti == nullptr) throw EKUnexpectedExecutionPoint();
    KLinker(engine, assembly, targets).Run();
}
