#include "parser/Sources.h"

#include <climits>
#include <new>
#include <utility>

#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "parser/Utf8Decoder.h"

namespace {

template <class T> std::unique_ptr<T[]> AllocateArray(size_t count) {
    T *block = new (std::nothrow) T[count];
    if (block == nullptr) ThrowOutOfMemory();
    return std::unique_ptr<T[]>(block);
}

// The whole contents of a regular file followed by one zero byte. False when the file cannot be
// opened for reading (KFile takes only regular files under 2 GiB), its size cannot be taken, or it
// cannot be read in full.
bool ReadWholeFile(const UString &path, std::unique_ptr<unsigned char[]> &bytes, int &size) {
    KFile file;
    if (!file.Open(path, KFile::ModeRead)) return false;
    if (file.Seek(0, 2) != 0 || (size = file.Tell()) < 0 || file.Seek(0, 0) != 0) return false;
    // The text and its NUL must be countable in an int.
    if (size == INT_MAX) return false;
    bytes = AllocateArray<unsigned char>(size_t(size) + 1);
    if (file.Read(bytes.get(), size) != size) return false;  // a failure, or the file shrank under us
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
