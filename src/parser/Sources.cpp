#include "parser/Sources.h"

#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "parser/Utf8Decoder.h"

namespace {

constexpr int MessageDuplicateFileName = 13;
constexpr int MessageCannotOpenFile = 14;

// A file descriptor closed on every path.
class KFileDescriptor {
public:
    explicit KFileDescriptor(int fd) noexcept : fd(fd) {}
    KFileDescriptor(const KFileDescriptor &) = delete;
    KFileDescriptor &operator=(const KFileDescriptor &) = delete;
    ~KFileDescriptor() {
        if (fd >= 0)
            close(fd);
    }
    int Get() const noexcept { return fd; }

private:
    int fd;
};

template <class T>
std::unique_ptr<T[]> AllocateArray(size_t count) {
    T *block = new (std::nothrow) T[count];
    if (block == nullptr)
        ThrowOutOfMemory();
    return std::unique_ptr<T[]>(block);
}

// The whole contents of a regular file followed by one zero byte. False when the file cannot be
// opened, is not a regular file, is too large for a text, or cannot be read in full.
bool ReadWholeFile(const UString &path, std::unique_ptr<unsigned char[]> &bytes, int &size) {
    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer.
    const KFileDescriptor file(open(PlatformEncodeLenient(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return false;
    struct stat status;
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The text and its NUL must be countable in an int.
    if (status.st_size < 0 || status.st_size >= INT_MAX)
        return false;
    size = static_cast<int>(status.st_size);
    bytes = AllocateArray<unsigned char>(size_t(size) + 1);
    int done = 0;
    while (done < size) {
        const ssize_t got = read(file.Get(), bytes.get() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;  // a failure, or the file shrank under us
        done += static_cast<int>(got);
    }
    bytes[size] = 0;
    return true;
}

bool SameText(const UString &a, const UString &b) {
    return RangesEqual(a.c_str(), a.c_str() + a.Length(), b.c_str(), b.c_str() + b.Length());
}

}  // namespace

KSourceItem::KSourceItem(UString directory, UString fileName, std::unique_ptr<char16_t[]> text, int length) noexcept
    : directory(std::move(directory)), fileName(std::move(fileName)), text(std::move(text)), length(length) {}

bool KSources::AddFile(const UString &path) {
    UString name = ExtractName(path);
    for (const KSourceItem &item : *this) {
        if (SameText(item.FileName(), name)) {
            PrintInternationalMessage(MessageDuplicateFileName, item.FileName());
            return false;
        }
    }

    std::unique_ptr<unsigned char[]> bytes;
    int size = 0;
    if (!ReadWholeFile(path, bytes, size)) {
        PrintInternationalMessage(MessageCannotOpenFile, path);
        return false;
    }

    const unsigned char *const end = bytes.get() + size;
    const unsigned char *cursor = bytes.get();
    const int length = CountUtf8Units(&cursor, end);
    std::unique_ptr<char16_t[]> text = AllocateArray<char16_t>(size_t(length) + 1);
    cursor = bytes.get();
    char16_t *out = text.get();
    DecodeUtf8(&cursor, end, &out);
    bytes.reset();

    // Appended only once the text decoded: a file that is not UTF-8 leaves no item behind.
    Add(KSourceItem(ExtractDir(path), std::move(name), std::move(text), length));
    return true;
}
