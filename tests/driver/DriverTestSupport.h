// Running the built `tovic` in a temporary directory, and the console bytes it is expected to write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Kstrings.h"
#include "support/TovicProcess.h"

enum KTestLanguage : int { Russian = 0, English = 1 };

// The bytes the console shows for message n in the language: UTF-8 and a line end.
std::string MessageLine(KTestLanguage language, int n, const std::vector<UString> &arguments = {});
std::string BannerLines(KTestLanguage language);
// The usage text with the program's name.
std::string UsageLines(KTestLanguage language);

// An image whose start procedure returns `value`.
std::vector<uint8_t> ImageReturning(int32_t value);

// A source whose only start procedure returns 7.
inline const char *const StartProgram = "class Program { public static int Startup(string args) { return (7); } }\n";
// Whether `out` is exactly `label`, a time in seconds ("<digits>[.<digits>]", with `exponent` also an
// optional "e+<digits>" or "e-<digits>") and " sec.\n".
bool IsTimeLine(std::string_view out, std::string_view label, bool exponent = false);
// Whether `out` is what a compile that succeeded prints with -NoShowVer: its compile time, and with
// -Run the result and the run time of a start procedure that returned `result`.
bool IsSuccessfulCompile(const std::string &out, bool run = false, int result = 7);
