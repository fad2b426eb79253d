// A UString as a std::u16string, so tests compare and print texts with gtest's own matchers.
#pragma once

#include <string>

#include "core/Kstrings.h"

inline std::u16string Text(const UString &s) { return std::u16string(s.c_str(), static_cast<size_t>(s.Length())); }
