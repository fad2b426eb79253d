/*
 * Swaps the stdout descriptor for a temporary file and puts it back before that file is read; a
 * savedFd of -1 marks the capture as ended.
 */
#include "support/StdoutCapture.h"

#include <stdexcept>

#include <unistd.h>

KStdoutCapture::KStdoutCapture() {
    // Text buffered earlier must go to the old target, or it would land in the capture.
    std::fflush(stdout);
    file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("tmpfile failed");
    savedFd = dup(STDOUT_FILENO);
    if (savedFd < 0 || dup2(fileno(file), STDOUT_FILENO) < 0) {
        if (savedFd >= 0) close(savedFd);
        std::fclose(file);
        throw std::runtime_error("redirecting stdout failed");
    }
}

KStdoutCapture::~KStdoutCapture() {
    Restore();
    std::fclose(file);
}

void KStdoutCapture::Restore() {
    if (savedFd < 0) return;
    // Must precede dup2, while the descriptor still points at the file.
    std::fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    savedFd = -1;
}

std::string KStdoutCapture::Text() {
    Restore();
    std::string bytes;
    std::rewind(file);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    return bytes;
}

std::string CaptureStdout(const std::function<void()> &write) {
    KStdoutCapture capture;
    write();
    return capture.Text();
}
