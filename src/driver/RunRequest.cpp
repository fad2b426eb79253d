#include "driver/RunRequest.h"

#include <cstdint>
#include <new>

#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "driver/ElapsedTime.h"
#include "vm/AssemblyFile.h"
#include "vm/Runner.h"

namespace {

constexpr int SeekFromStart = 0;
constexpr int SeekFromEnd = 2;

// The size of the open file, its position left at the start; -1 when it cannot be measured.
int MeasureFile(KFile &file) {
    if (file.Seek(0, SeekFromEnd) != 0) return -1;
    const int size = file.Tell();
    if (size < 0 || file.Seek(0, SeekFromStart) != 0) return -1;
    return size;
}

bool ReadWhole(KFile &file, KAssemblyFile &request) {
    const int size = MeasureFile(file);
    if (size < 0) return false;
    try {
        request.FileImage.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc &) {
        ThrowOutOfMemory();
    }
    // A file that delivers fewer bytes than it measured is not run cut short.
    return size == 0 || file.Read(request.FileImage.data(), size) == size;
}

}  // namespace

bool ReadImageFile(KAssemblyFile &request) {
    if (!AcceptImageFileSize(request.FileName)) return false;  // refused unread, with its message
    KFile file;
    if (file.Open(request.FileName, KFile::ModeRead) && ReadWhole(file, request)) return true;
    request.FileImage.clear();
    PrintInternationalMessage(MessageFileNotFound, request.FileName);
    return false;
}

int RunImageRequest(KAssemblyFile &request, const UString &programPath, bool showTime) {
    if (!ReadImageFile(request)) return -1;
    request.Directory = ExtractDir(programPath);
    const uint32_t startTicks = showTime ? PlatformTickCount() : 0;
    const int result = RunAssembly(request);
    if (showTime) PrintElapsedTime(MessageRunTime, startTicks);
    return result;
}
