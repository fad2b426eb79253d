// Running the built `tovic` in a scratch directory, and the console bytes it is expected to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ProcessRunner.h"
#include "core/Kstrings.h"

enum KTestLanguage : int { Russian = 0, English = 1 };

// A fresh directory under the system's temporary directory, removed with everything in it.
class KScratchDirectory {
public:
    KScratchDirectory();
    ~KScratchDirectory();
    KScratchDirectory(const KScratchDirectory &) = delete;
    KScratchDirectory &operator=(const KScratchDirectory &) = delete;

    const std::string &Path() const { return path; }
    std::string PathOf(const std::string &name) const { return path + "/" + name; }
    // Writes the bytes to `name` (relative to the directory), making its directories.
    void Write(const std::string &name, const std::string &bytes) const;
    void Write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string Read(const std::string &name) const;
    bool Exists(const std::string &name) const;

private:
    std::string path;
};

// Runs the built `tovic` in `directory` with only LANG set (empty: no locale variable at all).
KProcessResult RunTovic(const KScratchDirectory &directory, const std::vector<std::string> &arguments,
                        const std::string &lang = "C");

// The bytes the console shows for message n in the language: UTF-8 and a line end.
std::string MessageLine(KTestLanguage language, int n, const std::vector<UString> &arguments = {});
std::string BannerLines(KTestLanguage language);
// The usage text with the program's name.
std::string UsageLines(KTestLanguage language);
