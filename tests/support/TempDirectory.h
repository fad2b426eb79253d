// A scratch directory for tests that read and write real files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with everything in it.
// Names are relative to it and may hold any bytes a file name may.
class KTempDirectory {
public:
    KTempDirectory();
    ~KTempDirectory();
    KTempDirectory(const KTempDirectory &) = delete;
    KTempDirectory &operator=(const KTempDirectory &) = delete;

    const std::string &Path() const { return path; }
    // The directory, "/" and the name.
    std::string PathOf(const std::string &name) const { return path + "/" + name; }
    // Writes the bytes to `name`, making its directories; returns the file's path.
    std::string Write(const std::string &name, const std::string &bytes) const;
    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    // The whole file; empty when it cannot be read.
    std::string Read(const std::string &name) const;
    // True when there is a directory entry of that name (a dangling link included).
    bool Exists(const std::string &name) const;

private:
    std::string path;
};
