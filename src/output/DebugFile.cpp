/*
 * Builds the debug file in one memory buffer and writes it with a single call, after adding the
 * library and method lines to an open objects listing. The size is worked out in 64 bits and
 * checked first, because the builder and the file write count in 32 bits. Without debug points
 * there is no file, so the listing step has to come before that early exit.
 */
#include "output/DebugFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/Assembly.h"
#include "core/Kfiles.h"
#include "output/Listings.h"
#include "output/OutputFiles.h"
#include "output/OutputState.h"
#include "vm/VmMemory.h"

namespace {

// The file's bytes: tag, point array size, points, blob.
std::vector<uint8_t> DebugFileBytes(const KBytecode::KDebugPoints &points, const KMemStorage &blob) {
    // Three points give 96, so with an empty blob the buffer is 32 + 4 + 96 = 132 bytes.
    const uint32_t pointBytes = KDebugInfo::KBytecodePoint::Size * uint32_t(points.Count());
    std::vector<uint8_t> bytes(kDebugTagSize + 4 + size_t(pointBytes) + blob.Size());
    const char16_t tag[] = u"<TOVIC.VM.DEBUG>";
    // The literal takes 34 bytes with its terminator, which stays out of the file.
    static_assert(sizeof tag - 2 == kDebugTagSize);
    for (uint32_t u = 0; u < kDebugTagSize / 2; ++u) {
        bytes[2 * u] = uint8_t(tag[u]);
        bytes[2 * u + 1] = uint8_t(tag[u] >> 8);
    }
    WriteU32(bytes.data() + kDebugTagSize, pointBytes);
    uint8_t *place = bytes.data() + kDebugTagSize + 4;
    for (const KDebugInfo::KBytecodePoint &point : points) {
        point.Store(place);
        place += KDebugInfo::KBytecodePoint::Size;
    }
    if (blob.Size() != 0) std::copy(blob.Block(), blob.Block() + blob.Size(), place);
    return bytes;
}

}  // namespace

void WriteDebugFile(KScriptEngine *engine, const KAssembly &assembly, const KBytecode::KDebugPoints::KShared &shared,
                    KStream *objectsListing) {
    if (objectsListing != nullptr && !WriteObjectsListingTables(*engine, assembly, *objectsListing))
        ReportCannotWriteFile(engine, engine->Output->ObjsDisasmFileName);
    const KBytecode::KDebugPoints &points = assembly.AssemblyCode.DebugPoints;
    if (points.Count() == 0) return;
    const UString &name = engine->Output->DebugFileName;
    const uint64_t size =
        kDebugTagSize + 4 + uint64_t(KDebugInfo::KBytecodePoint::Size) * uint64_t(points.Count()) + shared.Blob.Size();
    if (size > uint64_t(INT32_MAX)) ReportCannotWriteFile(engine, name);
    const std::vector<uint8_t> bytes = DebugFileBytes(points, shared.Blob);
    KFile file;
    if (!file.Create(name)) ReportCannotCreateFile(engine, name);
    const bool written = file.Write(bytes.data(), int(bytes.size())) == int(bytes.size());
    // Close comes first in the test so that the file is closed even after a short write; a failure
    // at closing counts as a failed write.
    if (file.Close() != 0 || !written) ReportCannotWriteFile(engine, name);
}
