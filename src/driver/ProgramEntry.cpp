#include "driver/ProgramEntry.h"

#include <cstring>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "driver/CommandLine.h"

namespace {

// Argument 0 becomes the full path of the program file; every argument is decoded so that any
// byte sequence survives. There is always an argument 0, even when the caller passed none.
std::vector<UString> DecodeArguments(int argc, char **argv) {
    std::vector<UString> arguments;
    arguments.push_back(PlatformProgramPath(argc > 0 ? argv[0] : nullptr));
    for (int i = 1; i < argc; ++i) arguments.push_back(PlatformDecodeLenient(argv[i], std::strlen(argv[i])));
    return arguments;
}

}  // namespace

int ProgramEntry(int argc, char **argv) {
    InitInternationalMessages();
    MessageLanguage = PlatformUserLanguageIsRussian() ? LanguageRussian : LanguageEnglish;
    // Whatever escapes the command is a failure: it is reported and the result is -1, never 0.
    try {
        const std::vector<UString> arguments = DecodeArguments(argc, argv);
        return RunCommandLine(static_cast<int>(arguments.size()), arguments.data());
    } catch (const KException &error) {
        PrintInternationalMessage(MessageUnhandledInternalError, error.Message());
    } catch (...) {
        PrintInternationalMessage(MessageUnhandledUnknownError);
    }
    return -1;
}
