// Capturing what the code under test writes to standard output.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Points standard output (the descriptor, so raw writes are caught too) at a temporary file while
// it lives. Text() ends the capture and returns the bytes written, in order.
class KStdoutCapture {
public:
    KStdoutCapture();
    ~KStdoutCapture();
    KStdoutCapture(const KStdoutCapture &) = delete;
    KStdoutCapture &operator=(const KStdoutCapture &) = delete;

    std::string Text();

private:
    void Restore();

    std::FILE *file = nullptr;
    int savedFd = -1;
};

// Runs `write` with standard output captured and returns what it wrote.
std::string CaptureStdout(const std::function<void()> &write);
