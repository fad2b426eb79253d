// The option words of the command line and how an argument is told apart from a file name.
#pragma once

#include "core/Kstrings.h"

enum class KOptionWord {
    None,  // not an option word
    End,   // "--": every later argument is a file name
    Run,
    WriteDisasm,
    WriteDebug,
    StartupMethod,
    TraceLog,
    NoShowTime,
    NoShowVer,
    EnglishMessages,
    RussianMessages,
};

// An option argument split at its first "=": the upper-cased name and the value as written.
struct KOptionArgument {
    UString Name;
    UString Value;
    KOptionWord Word = KOptionWord::None;
};

// The argument without its first character, split at its first "=". Without "=" the whole rest
// is the name and the value is empty. The word is looked up from the name.
KOptionArgument SplitOption(const UString &argument);

// The word of an upper-cased option name, compared exactly.
KOptionWord FindOptionWord(const UString &upperName);

// True when the argument is read as an option. A '-' always starts one. Every absolute path on
// this platform starts with '/', so a '/' starts an option only when its name is an option word
// or the end marker; otherwise the argument is a file name.
bool IsOptionArgument(const UString &argument);

// The first pass over the arguments (index 1 on): applies the language options in order, up to
// the end marker. Only a whole word counts: "-EnglishMessages=1" changes no language.
void ApplyLanguageOptions(int argc, const UString *argv);
