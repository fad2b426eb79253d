/*
 * Classifies command-line arguments through one table of upper-case spellings. An argument loses
 * its first character, is split at its first "=", and its upper-cased name is looked up in the
 * table. The language pass shares the lookup but skips the split, and sets the global
 * MessageLanguage.
 */
#include "driver/Options.h"

#include "core/Localization.h"

namespace {

struct KOptionSpelling {
    const char16_t *Text;  // upper case
    KOptionWord Word;
};

constexpr KOptionSpelling OptionWords[] = {
    {u"--", KOptionWord::End},
    {u"RUN", KOptionWord::Run},
    {u"WRITEDISASM", KOptionWord::WriteDisasm},
    {u"WRITEDEBUG", KOptionWord::WriteDebug},
    {u"STARTUPMETHOD", KOptionWord::StartupMethod},
    {u"TRACELOG", KOptionWord::TraceLog},
    {u"NOSHOWTIME", KOptionWord::NoShowTime},
    {u"NOSHOWVER", KOptionWord::NoShowVer},
    {u"ENGLISHMESSAGES", KOptionWord::EnglishMessages},
    {u"RUSSIANMESSAGES", KOptionWord::RussianMessages},
};

bool StartsOption(const UString &argument) {
    return argument.Length() > 0 && (argument.c_str()[0] == u'-' || argument.c_str()[0] == u'/');
}

// Needs a non-empty argument, since a length of 0 would make the count a huge unsigned value.
// SplitOption does not test for that, so its caller must.
UString WithoutFirstUnit(const UString &argument) { return SubString(argument, 1, unsigned(argument.Length() - 1)); }

}  // namespace

KOptionWord FindOptionWord(const UString &upperName) {
    const char16_t *first = upperName.c_str();
    const char16_t *last = first + upperName.Length();
    for (const KOptionSpelling &spelling : OptionWords)
        if (TextEqualsRange(spelling.Text, first, last)) return spelling.Word;
    return KOptionWord::None;
}

KOptionArgument SplitOption(const UString &argument) {
    const UString rest = WithoutFirstUnit(argument);
    KOptionArgument option;
    const int equals = FindCharPos(rest, u'=');  // 1-based, 0 when there is none
    if (equals == 0) {
        option.Name = UpperCaseString(rest);
    } else {
        option.Name = UpperCaseString(SubString(rest, 0, unsigned(equals - 1)));
        // The 1-based position of "=" is also the 0-based offset of the unit after it: in
        // "StartupMethod=A=b" it is 14, so the name takes 13 units and the value is "A=b".
        option.Value = SubString(rest, unsigned(equals), unsigned(rest.Length() - equals));
    }
    option.Word = FindOptionWord(option.Name);
    return option;
}

bool IsOptionArgument(const UString &argument) {
    if (!StartsOption(argument)) return false;
    if (argument.c_str()[0] == u'-') return true;
    // "/run=1" is an option because RUN is in the table; "/home/a" gives the name HOME/A, which is
    // not, and stays a file name.
    return SplitOption(argument).Word != KOptionWord::None;
}

void ApplyLanguageOptions(int argc, const UString *argv) {
    for (int i = 1; i < argc; ++i) {
        if (!IsOptionArgument(argv[i])) continue;
        // The whole rest is compared, so a word with "=" changes nothing here.
        const KOptionWord word = FindOptionWord(UpperCaseString(WithoutFirstUnit(argv[i])));
        if (word == KOptionWord::End) return;
        // The loop goes on after a match, so the last language word wins.
        if (word == KOptionWord::EnglishMessages)
            MessageLanguage = LanguageEnglish;
        else if (word == KOptionWord::RussianMessages)
            MessageLanguage = LanguageRussian;
    }
}
