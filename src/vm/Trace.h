// The instruction trace: one line per executed instruction, its code offset in unsigned decimal
// followed by CR LF, as UTF-16LE without a byte-order mark. Lines are collected in a buffer that
// is written when it fills and when the trace is closed.
#pragma once

#include <cstdint>

#include "core/Kfiles.h"
#include "core/Kstrings.h"

class KTraceWriter {
public:
    KTraceWriter() = default;
    KTraceWriter(const KTraceWriter &) = delete;
    KTraceWriter &operator=(const KTraceWriter &) = delete;
    ~KTraceWriter() { Close(); }

    // Deletes an earlier file of that name and opens the file for appending. Whether it opened
    // is not looked at here: the first line then fails.
    void Open(const UString &fileName);
    // Adds the line of one instruction; throws KException "File is not open" when the file did
    // not open.
    void Line(uint32_t offset);
    // Writes what is buffered and closes the file; safe to call more than once.
    void Close() noexcept;

private:
    void Flush();

    static constexpr int kCapacity = 16384;  // units
    static constexpr int kLineMax = 12;      // ten digits, CR, LF

    KFile file_;
    bool open_ = false;
    int used_ = 0;
    char16_t buffer_[kCapacity];
};
