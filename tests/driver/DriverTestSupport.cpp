#include "DriverTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/Localization.h"
#include "core/Platform.h"
#include "driver/Banner.h"

namespace fs = std::filesystem;

KScratchDirectory::KScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tovic-driver-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

KScratchDirectory::~KScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void KScratchDirectory::Write(const std::string &name, const std::string &bytes) const {
    const fs::path file = PathOf(name);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

void KScratchDirectory::Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string KScratchDirectory::Read(const std::string &name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool KScratchDirectory::Exists(const std::string &name) const {
    return fs::exists(PathOf(name));
}

KProcessResult RunTovic(const KScratchDirectory &directory, const std::vector<std::string> &arguments,
                        const std::string &lang) {
    std::vector<std::string> environment;
    if (!lang.empty())
        environment.push_back("LANG=" + lang);
    // A sanitizer build keeps its settings in the child.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return RunProcess(std::string(TOVIC_BIN_DIR) + "/tovic", arguments, directory.Path(), environment);
}

std::string MessageLine(KTestLanguage language, int n, const std::vector<UString> &arguments) {
    InitInternationalMessages();
    const int saved = MessageLanguage;
    MessageLanguage = language;
    std::vector<const UString *> pointers;
    for (const UString &argument : arguments)
        pointers.push_back(&argument);
    const UString text = GetInternationalMessage(n, InternationalMessageArgs(pointers.data(), pointers.size()));
    MessageLanguage = saved;
    return PlatformConsoleLineBytes(text.c_str());
}

std::string BannerLines(KTestLanguage language) {
    return MessageLine(language, 0, {BannerBuildText()});
}

std::string UsageLines(KTestLanguage language) {
    return MessageLine(language, 1, {UString(u"tovic")});
}
