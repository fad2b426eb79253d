// A UString as a std::u16string, so tests compare and print texts with gtest's own matchers.
#pragma once

#include <string>

#include "core/Kstrings.h"
#include "core/Platform.h"

inline std::u16string Text(const UString &s) { return std::u16string(s.c_str(), static_cast<size_t>(s.Length())); }
// UTF-8 of a text, for comparisons with literal strings.
inline std::string Utf8Text(const UString &s) { return UStringToAString(s).c_str(); }
// Bytes of the tests (file names, UTF-8 texts) as a UString; bytes that are no UTF-8 are kept as the
// platform keeps them in file names.
inline UString UFromBytes(const std::string &bytes) { return PlatformDecodeLenient(bytes.data(), bytes.size()); }
