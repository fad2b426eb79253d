/*
 * Writes the program image as static pool, RTTI, objects, code and a footer of offsets, sizes and
 * counts. The blocks go out as they stand, so alignment and linking must be finished before.
 * Limits and constructors are checked before the file is created; a file that could not be written
 * in full is deleted again. The offset of the code part is the base for the footer's code and
 * table offsets, and the linker takes it from the same function.
 */
#include "output/ImageWriter.h"

#include <vector>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/code/Assembly.h"
#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "model/LocalVars.h"
#include "model/Routine.h"
#include "output/OutputErrorTexts.h"
#include "output/OutputFiles.h"
#include "output/OutputState.h"
#include "output/RttiPostLink.h"
#include "vm/Loader.h"

namespace {

bool Fits(const KScriptObjRoutine &routine, const KScriptClass *parameter) {
    const int implicit = ImplicitParameterCount(routine);
    // Implicit parameters come first in the list, so index `implicit` is the first explicit one.
    // With one implicit parameter, a constructor that takes a string has Count() 2.
    const int explicitCount = routine.Count() - implicit;
    if (parameter == nullptr) return explicitCount == 0;
    return explicitCount == 1 && routine.At(implicit).Type == parameter;
}

// The raised classes in footer order, with the class each one's constructor takes (none but the
// string constructor of ExceptionLibrary).
struct KRaisedEntry {
    KScriptClass *Class;
    KScriptClass *Parameter;
    uint32_t SizeWord;  // 0: no size word of its own
    uint32_t CtorWord;
};

// The order must match assembly.RaiseEntries, which BuildImageFooter reads by the same index.
// ClassExceptionLibrary comes twice, once per constructor; the second row leaves the size to the
// first.
std::vector<KRaisedEntry> RaisedEntries(const KScriptEngine &engine) {
    return {
        {engine.ClassExceptionNoObject, nullptr, FooterSizeWord(KRaisedException::NoObject),
         FooterCtorWord(KRaisedException::NoObject)},
        {engine.ClassExceptionDivideByZero, nullptr, FooterSizeWord(KRaisedException::DivideByZero),
         FooterCtorWord(KRaisedException::DivideByZero)},
        {engine.ClassExceptionInvalidCast, nullptr, FooterSizeWord(KRaisedException::InvalidCast),
         FooterCtorWord(KRaisedException::InvalidCast)},
        {engine.ClassExceptionAmbiguousCast, nullptr, FooterSizeWord(KRaisedException::AmbiguousCast),
         FooterCtorWord(KRaisedException::AmbiguousCast)},
        {engine.ClassExceptionLibrary, nullptr, FooterSizeWord(KRaisedException::Library),
         FooterCtorWord(KRaisedException::Library)},
        {engine.ClassExceptionLibrary, engine.ClassString, 0, kFooterLibraryStringCtor},
    };
}

int32_t ClassPointer(const KScriptEngine &engine, const KScriptClass *type) {
    if (type == nullptr) throw EKUnexpectedExecutionPoint();
    // An offset in the whole image: the RTTI part starts right behind the static pool.
    return engine.StaticPoolSize + FirstRowPosition(*type) + int32_t(kRttiClassPointerInRow);
}

// The image file, written part by part; false at the first write that falls short.
class KImageFile {
public:
    bool Create(const UString &name) { return file.Create(name); }
    bool Write(const void *bytes, uint64_t n) {
        const auto *p = static_cast<const uint8_t *>(bytes);
        // KFile::Write counts in int, so a large block goes out in pieces: 2.5 GiB takes three
        // calls.
        constexpr uint64_t Chunk = 1u << 30;
        while (ok && n > 0) {
            const int part = int(n < Chunk ? n : Chunk);
            ok = file.Write(p, part) == part;
            p += part;
            n -= uint64_t(part);
        }
        return ok;
    }
    bool Zeros(uint64_t n) {
        static const uint8_t zeros[4096] = {};
        while (ok && n > 0) {
            const uint64_t part = n < sizeof zeros ? n : sizeof zeros;
            Write(zeros, part);
            n -= part;
        }
        return ok;
    }
    // The file is closed even when a write has failed before.
    bool Close() { return file.Close() == 0 && ok; }

private:
    KFile file;
    // Once false it stays false and turns later writes into no-ops, so a caller can ignore their
    // results and test Close alone.
    bool ok = true;
};

}  // namespace

KScriptObjRoutine *FindConstructor(KScriptEngine *engine, KScriptClass *type, KScriptClass *parameter) {
    if (type == nullptr) throw EKUnexpectedExecutionPoint();
    for (const KScriptClass::KRoutineEnvelop &envelope : type->Routines) {
        KScriptObjRoutine *routine = envelope.Routine;
        // Inherited constructors are passed over; the first own one that fits is taken.
        if (routine == nullptr || !envelope.IsOwnOf(type)) continue;
        if ((routine->Flags & KScriptObjRoutine::FlagConstructor) == 0) continue;
        if (Fits(*routine, parameter)) return routine;
    }
    engine->Diagnostics->ReportErrorAt(
        FillText(MissingConstructor, type->GetText(), parameter != nullptr ? parameter->GetText() : UString()),
        EmptyLexeme);
}

uint64_t CodePartOffset(const KScriptEngine &engine, const KAssembly &assembly) {
    const uint64_t rtti = assembly.Rtti != nullptr ? assembly.Rtti->Size() : 0;
    // Summed in 64 bits, so parts that together pass 4 GiB do not wrap and the size limit can
    // still catch them. Parts of 16, 600 and 300 bytes put the code at 916.
    return uint64_t(uint32_t(engine.StaticPoolSize)) + rtti + uint64_t(uint32_t(engine.ObjsSize));
}

uint64_t AssemblyImageSize(const KScriptEngine &engine, const KAssembly &assembly) {
    return CodePartOffset(engine, assembly) + assembly.AssemblyCode.Size() + kFooterSize;
}

KImageFooter BuildImageFooter(KScriptEngine *engine, const KAssembly &assembly) {
    const uint32_t k = uint32_t(CodePartOffset(*engine, assembly));
    KImageFooter footer;
    footer.Words[kFooterOne] = 1;
    footer.Words[kFooterCodeOffset] = k;
    footer.Words[kFooterStringClass] = uint32_t(ClassPointer(*engine, engine->ClassString));
    footer.Words[kFooterExceptionClass] = uint32_t(ClassPointer(*engine, engine->ClassException));
    const std::vector<KRaisedEntry> entries = RaisedEntries(*engine);
    for (size_t i = 0; i < entries.size(); ++i) {
        const KRaisedEntry &entry = entries[i];
        // Called for its check, the result is not used: a class without a fitting constructor is
        // reported as such before the missing raise entry could show up as an internal error.
        FindConstructor(engine, entry.Class, entry.Parameter);
        const int32_t position = assembly.RaiseEntries[i];
        if (position < 0)
            throw EKInternalError(UString(u"no raise entry was assembled for the constructor of '") +
                                  entry.Class->GetText() + UString(u"'"));
        if (entry.SizeWord != 0) footer.Words[entry.SizeWord] = uint32_t(entry.Class->ValueSize);
        // Raise entries are positions in the code; adding k makes them image offsets.
        footer.Words[entry.CtorWord] = k + uint32_t(position);
    }
    const uint32_t libraries = uint32_t(engine->Libraries.TotalSize);
    const uint32_t methods = uint32_t(engine->LibrariesMethods.TotalSize);
    // The two tables close the objects area, which ends at k: with k = 916, 80 bytes of libraries
    // and 100 of methods they start at 736 and 816.
    footer.Words[kFooterLibraryTable] = k - libraries - methods;
    footer.Words[kFooterLibraryCount] = uint32_t(engine->Libraries.Count());
    footer.Words[kFooterMethodTable] = k - methods;
    footer.Words[kFooterMethodCount] = uint32_t(engine->LibrariesMethods.Count());
    return footer;
}

void WriteAssemblyImage(KScriptEngine *engine, const KAssembly &assembly) {
    if (assembly.Rtti == nullptr || (engine->ObjsSize > 0 && assembly.Objs == nullptr))
        throw EKUnexpectedExecutionPoint();
    const UString &name = engine->Output->VmFileName;
    // What the machine would refuse to load is not written.
    if (AssemblyImageSize(*engine, assembly) > kMaxImageSize) ReportCannotWriteFile(engine, name);
    // Built after the size check, because it narrows the code offset to 32 bits, and before
    // Create, so a missing constructor is reported with the file untouched.
    const KImageFooter footer = BuildImageFooter(engine, assembly);
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i)
        if (footer[FooterSizeWord(static_cast<KRaisedException>(i))] > kMaxRaisedObjectSize)
            ReportCannotWriteFile(engine, name);
    uint8_t footerBytes[kFooterSize];
    footer.Write(footerBytes, kFooterSize);

    KImageFile file;
    if (!file.Create(name)) ReportCannotCreateFile(engine, name);
    file.Zeros(uint32_t(engine->StaticPoolSize));
    file.Write(assembly.Rtti->Block(), assembly.Rtti->Size());
    // With no objects the pointer may be null; a length of 0 makes the call do nothing.
    file.Write(assembly.Objs.get(), uint32_t(engine->ObjsSize));
    file.Write(assembly.AssemblyCode.Block(), assembly.AssemblyCode.Size());
    file.Write(footerBytes, kFooterSize);
    // Failures of the writes above surface here, and the file is closed by the time it is deleted.
    if (!file.Close()) {
        // A truncated image would pass for a program.
        DeleteFileIfExists(name);
        ReportCannotWriteFile(engine, name);
    }
}
