// The source files of one compilation: each file's origin and its whole text, decoded once from
// UTF-8 into UTF-16 when it is added. The texts never move while the sources live, since every
// source position points into them. Item 0 is the framework source; user sources follow in the
// order of the command line.
#pragma once

#include <memory>

#include "base/Diagnostics.h"
#include "core/Klist.h"
#include "core/Kstrings.h"
#include "parser/Code.h"

// One source file.
class KSourceItem {
public:
    KSourceItem() noexcept = default;
    KSourceItem(UString directory, UString fileName, std::unique_ptr<char16_t[]> text, int length) noexcept;

    // The path up to and including its last '\\', '/' or ':'; empty when it has none.
    const UString &Directory() const noexcept { return directory; }
    // The rest of the path: the name printed in diagnostics and compared for duplicates.
    const UString &FileName() const noexcept { return fileName; }
    // The decoded text, followed by one NUL unit (a single NUL for an empty file).
    const char16_t *Text() const noexcept { return text ? text.get() : EmptyText; }
    // Number of units of the text, the NUL not counted.
    int Length() const noexcept { return length; }

private:
    static constexpr char16_t EmptyText[1] = {0};

    UString directory;
    UString fileName;
    std::unique_ptr<char16_t[]> text;
    int length = 0;
};

class KSources : public KListObjects<KSourceItem, int> {
public:
    // Option flags, set by the driver from the options of the same names.
    enum : unsigned char { RUN = 0x01, WRITEDISASM = 0x02, WRITEDEBUG = 0x04, NOSHOWTIME = 0x08, NOSHOWVER = 0x10 };

    KSources() noexcept : reader(diagnostics) {}

    // Reads, decodes and appends one source file. Prints MessageDuplicateFileName (a file of the same name, the
    // directory not compared, is already there) or 14 (the path cannot be read as a regular file)
    // and returns false. Throws KUTFError when the file is not UTF-8; nothing is appended then.
    bool AddFile(const UString &path);

    // The reader of this compilation and the store of its diagnostics.
    KCode &Code() noexcept { return reader; }
    KDiagnostics &Diagnostics() noexcept { return diagnostics; }

    unsigned char Options() const noexcept { return options; }
    bool HasOption(unsigned char flag) const noexcept { return (options & flag) != 0; }
    void SetOption(unsigned char flag) noexcept { options = static_cast<unsigned char>(options | flag); }

private:
    KDiagnostics diagnostics;  // made before the reader that points to it
    KCode reader;
    unsigned char options = 0;
};
