// Files, file tests, paths and text streams. This unit is the platform mapping of files: names are
// encoded to UTF-8 by the platform layer's lenient encoder (so any Linux name round-trips) and
// opened with the C library; positions are 64-bit inside and reported as 31-bit values.
#include "core/Kfiles.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Platform.h"

namespace {

// Files of this size or more are refused for reading: their sizes and positions do not fit the
// 32-bit values of the interface.
constexpr off_t ReadableSizeLimit = off_t(1) << 31;

// Writes larger than this go through a buffer of this size (see KFile::Write).
constexpr int WriteStagingSize = 256 * 1024;

// The UTF-8 name for the C library, or false when the name cannot name a file (a NUL inside).
bool EncodeName(const UString &name, std::string &encoded) {
    encoded = PlatformEncodeLenient(name.c_str(), size_t(name.Length()));
    return encoded.find('\0') == std::string::npos;
}

bool IsReadableRegularFile(const struct stat &status) {
    return S_ISREG(status.st_mode) && status.st_size < ReadableSizeLimit;
}

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/' || unit == u':'; }

// Index of the last separator, -1 when there is none.
int LastSeparator(const UString &path) {
    const char16_t *units = path.c_str();
    for (int i = path.Length() - 1; i >= 0; --i)
        if (IsSeparator(units[i])) return i;
    return -1;
}

// Index of the last '.' of the last path element, -1 when it has none.
int ExtensionMark(const UString &path) {
    const char16_t *units = path.c_str();
    for (int i = path.Length() - 1; i >= 0; --i) {
        if (units[i] == u'.') return i;
        if (IsSeparator(units[i])) break;
    }
    return -1;
}

}  // namespace

// ---- KFile ----

KFile::~KFile() { Close(); }

bool KFile::Open(const UString &name, int mode) {
    Close();
    const char *openMode;
    switch (mode) {
    case ModeRead:
        openMode = "rb";
        break;
    case ModeAppend:
        openMode = "ab";
        break;
    case ModeAppendRead:
        openMode = "a+b";
        break;
    default:
        ThrowKException(u"Invalid file open mode");
    }
    std::string encoded;
    if (!EncodeName(name, encoded)) return false;
    if (mode == ModeRead) {
        // Only an existing regular file is read: glibc would open a directory, and a FIFO would block.
        struct stat status;
        if (stat(encoded.c_str(), &status) != 0 || !IsReadableRegularFile(status)) return false;
    }
    handle = std::fopen(encoded.c_str(), openMode);
    if (handle == nullptr) return false;
    if (mode == ModeRead) {
        struct stat status;
        if (fstat(fileno(handle), &status) != 0 || !IsReadableRegularFile(status)) {
            Close();
            return false;
        }
    }
    return true;
}

bool KFile::Create(const UString &name) {
    Close();
    std::string encoded;
    if (!EncodeName(name, encoded)) return false;
    handle = std::fopen(encoded.c_str(), "wb");
    return handle != nullptr;
}

int KFile::Close() {
    if (handle == nullptr) return 0;
    const int result = std::fclose(handle);
    handle = nullptr;
    return result;
}

void KFile::RequireOpen() const {
    if (handle == nullptr) ThrowKException(u"File is not open");
}

int KFile::Tell() {
    RequireOpen();
    const off_t position = ftello(handle);
    return position < 0 || position > INT_MAX ? -1 : int(position);
}

int KFile::Seek(int offset, int origin) {
    RequireOpen();
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        ThrowKException(u"Invalid file seek mode");
    }
    return fseeko(handle, off_t(offset), whence);
}

int KFile::Read(void *buffer, int n) {
    RequireOpen();
    if (n <= 0) return 0;
    return int(std::fread(buffer, 1, size_t(n), handle));
}

int KFile::Write(const void *buffer, int n) {
    RequireOpen();
    if (n <= 0) return 0;
    if (n <= WriteStagingSize) return int(std::fwrite(buffer, 1, size_t(n), handle));
    // A large block goes out in pieces copied to a small buffer first. The kernel's copy straight
    // out of a large block that was only just written is far slower on virtual machines (a 177 MB
    // image: 0.4-0.7 s against 0.05 s through the buffer), while the extra copy stays in the cache.
    std::vector<unsigned char> staging(WriteStagingSize);
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    int written = 0;
    while (written < n) {
        const int part = std::min(n - written, WriteStagingSize);
        std::memcpy(staging.data(), bytes + written, size_t(part));
        const size_t done = std::fwrite(staging.data(), 1, size_t(part), handle);
        written += int(done);
        if (done != size_t(part)) break;
    }
    return written;
}

// ---- File tests ----

bool IsFileReadable(const UString &name) {
    KFile file;
    return file.Open(name, KFile::ModeRead);
}

bool DeleteFileIfExists(const UString &name) {
    std::string encoded;
    if (!EncodeName(name, encoded)) return true;  // no file can have that name
    // lstat, not stat: a link is removed itself, a dangling one included, never followed.
    struct stat status;
    if (lstat(encoded.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
    return unlink(encoded.c_str()) == 0;
}

// ---- Paths ----

UString ExtractDir(const UString &path) {
    const int separator = LastSeparator(path);
    return separator < 0 ? UString() : SubString(path, 0, unsigned(separator + 1));
}

UString ExtractName(const UString &path) {
    const int separator = LastSeparator(path);
    return separator < 0 ? path : SubString(path, unsigned(separator + 1), unsigned(path.Length() - separator - 1));
}

UString ExtractExt(const UString &path) {
    const int mark = ExtensionMark(path);
    return mark < 0 ? UString() : SubString(path, unsigned(mark), unsigned(path.Length() - mark));
}

UString ExtractBaseName(const UString &path) {
    const int separator = LastSeparator(path);
    const int mark = ExtensionMark(path);
    const int end = mark < 0 ? path.Length() : mark;
    return SubString(path, unsigned(separator + 1), unsigned(end - separator - 1));
}

// ---- KStreamFile ----

bool KStreamFile::WriteUnits(const char16_t *units, int count) {
    static_assert(std::endian::native == std::endian::little, "text is written as the units' own bytes");
    // Byte counts are int: a very long text goes out in chunks.
    constexpr int Chunk = 1 << 29;
    do {
        const int n = count < Chunk ? count : Chunk;
        if (KFile::Write(units, 2 * n) != 2 * n) return false;
        units += n;
        count -= n;
    } while (count > 0);
    return true;
}

bool KStreamFile::Write(const UString &text) { return WriteUnits(text.c_str(), text.Length()); }

bool KStreamFile::WriteLine(const UString &text) {
    const UString line = text + UString(u"\r\n");
    return WriteUnits(line.c_str(), line.Length());
}

bool KStreamFile::NewLine() { return WriteUnits(u"\r\n", 2); }
