// Running the built `tovic` in a temporary directory, and the console bytes it is expected to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ProcessRunner.h"
#include "core/Kstrings.h"
#include "support/TempDirectory.h"

enum KTestLanguage : int { Russian = 0, English = 1 };

// Runs the built `tovic` in `directory` with only LANG set (empty: no locale variable at all).
KProcessResult RunTovic(const KTempDirectory &directory, const std::vector<std::string> &arguments,
                        const std::string &lang = "C");

// The bytes the console shows for message n in the language: UTF-8 and a line end.
std::string MessageLine(KTestLanguage language, int n, const std::vector<UString> &arguments = {});
std::string BannerLines(KTestLanguage language);
// The usage text with the program's name.
std::string UsageLines(KTestLanguage language);

// An image whose start procedure returns `value`.
std::vector<uint8_t> ImageReturning(int32_t value);

// A source whose only start procedure returns 7.
inline const char *const StartProgram = "class Program { public static int Startup(string args) { return (7); } }\n";
// What a compile that gets through pass 1 with one start procedure prints while pass 2 cannot
// compile a routine body yet: the built-in classes already have routines with bodies.
inline const char *const PassTwoStepMissing =
    "Internal compiler error: 'compile step not built yet: ApplyAssignment'\n";
