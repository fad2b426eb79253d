/*
 * Loads a whole file with a single read into a string sized beforehand.
 */
#include "FileBytes.h"

#include <fstream>
#include <stdexcept>

std::string ReadFileBytes(const std::string &path, const std::string &what) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) throw std::runtime_error("cannot read the " + what + " " + path);
    // Opening with ate puts the position at the end, so tellg gives the size.
    std::string bytes(static_cast<size_t>(file.tellg()), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read the " + what + " " + path);
    return bytes;
}
