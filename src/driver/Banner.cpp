/*
 * Prints the program's banner and usage line through the message table, so both follow the current
 * message language. The compiler and machine names are fixed by preprocessor tests at build time.
 */
#include "driver/Banner.h"

#include <cstring>

#include "core/Kfiles.h"
#include "core/Localization.h"
#include "core/Platform.h"

#if defined(__clang__)
// Clang is tested first because it also defines __GNUC__.
#define TOVIC_BUILD_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define TOVIC_BUILD_COMPILER "GCC " __VERSION__
#else
#define TOVIC_BUILD_COMPILER "C++"
#endif

#if defined(__x86_64__)
#define TOVIC_BUILD_MACHINE "x86_64"
#elif defined(__aarch64__)
#define TOVIC_BUILD_MACHINE "aarch64"
#else
#define TOVIC_BUILD_MACHINE "unknown machine"
#endif

namespace {

// Adjacent literals join into one constant during compilation.
constexpr char BuildText[] = "222 beta release (" TOVIC_BUILD_COMPILER " " TOVIC_BUILD_MACHINE ")";

}  // namespace

UString BannerBuildText() { return PlatformDecodeLenient(BuildText, std::strlen(BuildText)); }

void PrintBanner() { PrintInternationalMessage(MessageBanner, BannerBuildText()); }

void PrintUsage(const UString &programPath) { PrintInternationalMessage(MessageUsage, ExtractName(programPath)); }
