#include "vm/Trace.h"

#include "core/Kexceptions.h"

void KTraceWriter::Open(const UString &fileName) {
    DeleteFileIfExists(fileName);
    open_ = file_.Open(fileName, KFile::ModeAppend);
    used_ = 0;
}

void KTraceWriter::Line(uint32_t offset) {
    if (!open_) ThrowKException(u"File is not open");
    if (used_ > kCapacity - kLineMax) Flush();
    char16_t digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + offset % 10);
        offset /= 10;
    } while (offset != 0);
    while (n > 0) buffer_[used_++] = digits[--n];
    buffer_[used_++] = u'\r';
    buffer_[used_++] = u'\n';
}

void KTraceWriter::Flush() {
    if (used_ == 0) return;
    // Units in memory are little-endian, as the file wants them. The count written is not looked at.
    file_.Write(buffer_, used_ * static_cast<int>(sizeof(char16_t)));
    used_ = 0;
}

void KTraceWriter::Close() noexcept {
    if (!open_) return;
    try {
        Flush();
    } catch (...) {
        // Closing never fails the run.
    }
    file_.Close();
    open_ = false;
}
