#include "driver/CommandLine.h"

#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Klist.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "driver/Banner.h"
#include "driver/CompileRequest.h"
#include "driver/Options.h"
#include "driver/RunRequest.h"
#include "parser/Sources.h"
#include "vm/AssemblyFile.h"

namespace {

constexpr char16_t FrameworkFileName[] = u"tovicframework.tovic";
constexpr char16_t SourceExtension[] = u".tovic";
constexpr char16_t ImageExtension[] = u".vm";

// The option bit of the sources that a word sets; 0 for the words that set none.
unsigned char SourcesOptionBit(KOptionWord word) {
    struct KOptionBit {
        KOptionWord Word;
        unsigned char Bit;
    };
    static constexpr KOptionBit OptionBits[] = {
        {KOptionWord::Run, KSources::RUN},
        {KOptionWord::WriteDisasm, KSources::WRITEDISASM},
        {KOptionWord::WriteDebug, KSources::WRITEDEBUG},
        {KOptionWord::NoShowTime, KSources::NOSHOWTIME},
        {KOptionWord::NoShowVer, KSources::NOSHOWVER},
    };
    for (const KOptionBit &option : OptionBits)
        if (option.Word == word) return option.Bit;
    return 0;
}

bool SameText(const UString &text, const UString &other) {
    return RangesEqual(text.c_str(), text.c_str() + text.Length(), other.c_str(), other.c_str() + other.Length());
}

// The state of one command: what the arguments asked for, and the objects that carry it out.
class KCommandLine {
public:
    KCommandLine(int argc, const UString *argv) : argc(argc), argv(argv), programPath(argv[0]) {}

    // The second pass: options and file names in order. False after an argument error (its
    // message is printed).
    bool ReadArguments();
    // Banner, request check, compile, run.
    int Execute();

private:
    bool ApplyOption(const UString &argument);
    bool AddFileArgument(const UString &argument);
    bool AddSourceArgument(const UString &argument);
    bool AddImageArgument(const UString &argument);
    bool AddSource(const UString &path);

    const int argc;
    const UString *const argv;
    const UString &programPath;
    bool optionsEnded = false;

    KSources sources;
    KListObjects<UString, int> startNames;
    KAssemblyFile request;
};

bool KCommandLine::ReadArguments() {
    for (int i = 1; i < argc; ++i) {
        const UString &argument = argv[i];
        const bool ok = !optionsEnded && IsOptionArgument(argument) ? ApplyOption(argument) : AddFileArgument(argument);
        if (!ok) return false;
    }
    return true;
}

bool KCommandLine::ApplyOption(const UString &argument) {
    const KOptionArgument option = SplitOption(argument);
    if (const unsigned char bit = SourcesOptionBit(option.Word)) {
        sources.SetOption(bit);
        return true;
    }
    switch (option.Word) {
    case KOptionWord::End:
        optionsEnded = true;
        return true;
    case KOptionWord::StartupMethod:
        // An empty name is kept too: it still keeps the default start names out.
        if (option.Value.IsEmpty()) PrintInternationalMessage(MessageIncompleteParameter, UString(u"/StartupMethod"));
        startNames.Add(option.Value);
        return true;
    case KOptionWord::TraceLog:
        request.Trace = true;
        return true;
    case KOptionWord::EnglishMessages:
    case KOptionWord::RussianMessages:
        return true;  // applied by the first pass
    default:
        break;
    }
    PrintInternationalMessage(MessageUnknownParameter, argument);
    return false;
}

bool KCommandLine::AddFileArgument(const UString &argument) {
    const UString extension = UpperCaseString(ExtractExt(argument));
    if (SameText(extension, UpperCaseString(SourceExtension))) return AddSourceArgument(argument);
    if (SameText(extension, UpperCaseString(ImageExtension))) return AddImageArgument(argument);
    PrintInternationalMessage(MessageInvalidParameter, argument);
    PrintUsage(programPath);
    return false;
}

bool KCommandLine::AddSourceArgument(const UString &argument) {
    // The framework is always loaded from the program's directory; a user may not name it.
    if (SameText(UpperCaseString(ExtractName(argument)), UpperCaseString(FrameworkFileName))) {
        PrintInternationalMessage(MessageFrameworkIsAutomatic, UString(FrameworkFileName));
        return false;
    }
    if (sources.Count() == 0) {
        // Sources are named, so the command compiles: the heap is prepared before the first text is
        // read, so the texts lie in its huge pages too. Its steps are large: the 100,000-line bench
        // program's model fits in one.
        PlatformPrepareLargeHeap(size_t(256) << 20);
        if (!AddSource(ExtractDir(programPath) + FrameworkFileName)) return false;
    }
    return AddSource(argument);
}

bool KCommandLine::AddImageArgument(const UString &argument) {
    if (!request.FileName.IsEmpty()) {
        PrintInternationalMessage(MessageOneImageOnly, UString(ImageExtension));
        return false;
    }
    request.FileName = argument;
    return true;
}

bool KCommandLine::AddSource(const UString &path) {
    try {
        return sources.AddFile(path);
    } catch (const KUTFError &error) {
        // Name the file: the decoder alone cannot say which source is broken.
        throw KException(path + u": " + error.Text());
    }
}

int KCommandLine::Execute() {
    if (!sources.HasOption(KSources::NOSHOWVER)) PrintBanner();
    const bool hasSources = sources.Count() > 0;
    if (hasSources && !request.FileName.IsEmpty()) {
        PrintInternationalMessage(MessageSourcesAndImage, UString(SourceExtension), UString(ImageExtension));
        return -1;
    }
    if (hasSources) {
        if (const std::optional<int> exitCode = RunCompileRequest(sources, startNames, request)) return *exitCode;
    }
    if (!request.FileName.IsEmpty())
        return RunImageRequest(request, programPath, !sources.HasOption(KSources::NOSHOWTIME));
    PrintUsage(programPath);
    return -1;
}

}  // namespace

int RunCommandLine(int argc, const UString *argv) {
    InitKeywordTable();
    ApplyLanguageOptions(argc, argv);
    KCommandLine commandLine(argc, argv);
    if (!commandLine.ReadArguments()) return -1;
    return commandLine.Execute();
}
