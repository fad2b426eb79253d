// Telling options from file names, and splitting an option into its word and value.
#include <gtest/gtest.h>

#include "core/Platform.h"
#include "driver/Options.h"

namespace {

UString U(const char *text) { return PlatformDecodeLenient(text, std::char_traits<char>::length(text)); }

std::string Utf8(const UString &text) { return PlatformEncodeLenient(text); }

// A dash makes an option of whatever follows it, known or not. After a slash, the text up to any
// '=' has to be a whole option word, in upper or lower case: "/Run=yes" passes by its "Run", while
// "/run.vm" and "/tmp/x=1.vm" stay file names. "/--" passes because "--" is itself a word, the one
// SplitOption reports as End.
TEST(Options, SlashStartsAnOptionOnlyForAnOptionWord) {
    const struct {
        const char *Argument;
        bool IsOption;
    } cases[] = {
        {"-Run", true},
        {"-anything", true},
        {"-", true},
        {"---", true},
        {"/run", true},
        {"/Run=yes", true},
        {"/StartupMethod=Main", true},
        {"/NOSHOWVER", true},
        {"/--", true},
        {"/EnglishMessages", true},
        {"/home/user/a.tovic", false},
        {"/run.vm", false},
        {"/tmp/x=1.vm", false},
        {"/-", false},
        {"/", false},
        {"a.tovic", false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(IsOptionArgument(U(c.Argument)), c.IsOption) << c.Argument;
}

// One leading character is dropped and the first '=' splits the rest, so "/Run=a=b" gives RUN and
// "a=b". "---" becomes "--", which is End, but "--" becomes "-", which is no word. An empty Value
// comes from a trailing '=' as well as from none.
TEST(Options, NameIsUpperCasedValueKeepsItsCase) {
    const struct {
        const char *Argument, *Name, *Value;
        KOptionWord Word;
    } cases[] = {
        {"-startupMethod=MainProc", "STARTUPMETHOD", "MainProc", KOptionWord::StartupMethod},
        {"/Run=a=b", "RUN", "a=b", KOptionWord::Run},
        {"-StartupMethod=", "STARTUPMETHOD", "", KOptionWord::StartupMethod},
        {"---", "--", "", KOptionWord::End},
        {"--", "-", "", KOptionWord::None},
        {"-Bogus", "BOGUS", "", KOptionWord::None},
    };
    for (const auto &c : cases) {
        const KOptionArgument option = SplitOption(U(c.Argument));
        EXPECT_EQ(Utf8(option.Name), c.Name) << c.Argument;
        EXPECT_EQ(Utf8(option.Value), c.Value) << c.Argument;
        EXPECT_EQ(option.Word, c.Word) << c.Argument;
    }
}

}  // namespace
