// A whole file's bytes.
#pragma once

#include <string>

// Throws std::runtime_error naming the file as `what` when it cannot be read.
std::string ReadFileBytes(const std::string &path, const std::string &what);
