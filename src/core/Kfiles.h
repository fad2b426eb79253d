// Files by UTF-16 name, the two file tests, the path splitters and the UTF-16LE text stream.
// The system touches the file system only through this unit.
#pragma once

#include <cstdio>

#include "core/Kstrings.h"

// A file over the C library's byte stream; closed by its destructor.
class KFile {
public:
    // Open modes: read an existing regular file, append (creating it), append and read.
    enum : int { ModeRead = 0, ModeAppend = 1, ModeAppendRead = 2 };

    KFile() noexcept = default;
    KFile(const KFile &) = delete;
    KFile &operator=(const KFile &) = delete;
    virtual ~KFile();

    // Closes the file that is open, then opens `name` in `mode` (0, 1 or 2); any other mode throws
    // KException "Invalid file open mode". Mode 0 fails for a missing name, for anything but a
    // regular file and for a file of 2 GiB or more. False when the file could not be opened.
    bool Open(const UString &name, int mode);
    // Closes the file that is open, then creates `name`, or truncates it when it exists, for
    // writing. False when that fails.
    bool Create(const UString &name);
    // Closes the file; the C library's result (0 on success), 0 when no file is open.
    int Close();
    bool IsOpen() const noexcept { return handle != nullptr; }

    // The position; -1 when it is not known or does not fit 31 bits.
    int Tell();
    // Moves to `offset` from the start (origin 0), the current position (1) or the end (2); another
    // origin throws KException "Invalid file seek mode". 0 on success.
    int Seek(int offset, int origin);
    // Reads up to n bytes; the number read.
    int Read(void *buffer, int n);
    // Writes up to n bytes; the number written.
    int Write(const void *buffer, int n);
    // Tell, Seek, Read and Write throw KException "File is not open" when no file is open.

private:
    void RequireOpen() const;

    std::FILE *handle = nullptr;
};

// True when the file opens in mode 0.
bool IsFileReadable(const UString &name);
// Removes the file, the link or the dangling link of that name; true when there was nothing of
// that name or it was removed.
bool DeleteFileIfExists(const UString &name);

// Path splitting; the separators are '\\', '/' and ':', the extension mark '.'.
// The text up to and including the last separator; empty when there is none.
UString ExtractDir(const UString &path);
// The text after the last separator; the whole text when there is none.
UString ExtractName(const UString &path);
// The last element's extension with its '.'; empty when the last element has none.
UString ExtractExt(const UString &path);
// The last element without its extension.
UString ExtractBaseName(const UString &path);

// A text sink.
class KStream {
public:
    virtual bool Write(const UString &text) = 0;
    virtual bool WriteLine(const UString &text) = 0;
    virtual bool NewLine() = 0;
    virtual ~KStream() = default;
};

// Writes UTF-16LE text without byte-order mark; lines end with CR LF. Opened and closed through
// its KFile part. Each operation is true when every byte was written.
class KStreamFile : public KStream, public KFile {
public:
    bool Write(const UString &text) override;
    bool WriteLine(const UString &text) override;
    bool NewLine() override;

private:
    bool WriteUnits(const char16_t *units, int count);
};
