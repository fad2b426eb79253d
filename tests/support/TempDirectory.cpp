/*
 * Makes a uniquely named directory, resolves names under it for writing, reading and existence
 * checks, and deletes the tree on destruction.
 */
#include "support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

KTempDirectory::KTempDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tovic-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

KTempDirectory::~KTempDirectory() {
    std::error_code ignored;
    // File system errors go to `ignored` rather than being thrown from a destructor.
    fs::remove_all(path, ignored);
}

std::string KTempDirectory::Write(const std::string &name, const std::string &bytes) const {
    const fs::path file = PathOf(name);
    fs::create_directories(file.parent_path());
    // The temporary stream closes with this statement, so the bytes are flushed before the path is
    // returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
}

std::string KTempDirectory::Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    return Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string KTempDirectory::Read(const std::string &name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool KTempDirectory::Exists(const std::string &name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(PathOf(name), ignored));
}
