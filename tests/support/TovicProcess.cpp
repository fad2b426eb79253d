/*
 * Runs `tovic` in a test's directory with an environment list of its own: LANG if given, then the
 * sanitizer options found in this process.
 */
#include "support/TovicProcess.h"

#include <cstdlib>

#include "support/TestSettings.h"

KProcessResult RunTovic(const KTempDirectory &directory, const std::vector<std::string> &arguments,
                        const std::string &lang) {
    return RunTovicAt(TovicUnderTest(), directory, arguments, lang);
}

KProcessResult RunTovicAt(const std::string &program, const KTempDirectory &directory,
                          const std::vector<std::string> &arguments, const std::string &lang) {
    std::vector<std::string> environment;
    if (!lang.empty()) environment.push_back("LANG=" + lang);
    // getenv gives null for an unset variable, which is then left out rather than passed as empty.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return RunProcess(program, arguments, directory.Path(), environment);
}
