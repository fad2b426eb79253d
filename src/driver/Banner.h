// The banner and the usage text, both in the current message language.
#pragma once

#include "core/Kstrings.h"

// The build text inside the banner: version, the compiler that built the program and the
// machine it runs on, e.g. "222 beta release (GCC 12.2.0 x86_64)".
UString BannerBuildText();

void PrintBanner();

// The usage text with the program file's name (the path's last element).
void PrintUsage(const UString &programPath);
