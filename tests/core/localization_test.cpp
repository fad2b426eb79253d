/*
 * Checks message lookup, placeholder filling and console printing against the global table
 * InternationalMessages and the global MessageLanguage. The table holds two texts for each
 * message, at 2 * number + language, with 0 for Russian and 1 for English. Tests either read the
 * table as initialised or put their own text into one slot through FormatAs. Because both globals
 * outlive a test, the fixture restores them before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "core/Localization.h"
#include "support/StdoutCapture.h"
#include "support/UText.h"

namespace {

// Every test starts from the shipped table and English, and leaves them so.
class LocalizationTest : public ::testing::Test {
protected:
    // Restoring here as well as in TearDown protects a test from globals changed by code that does
    // not use this fixture.
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    static void Restore() {
        InitInternationalMessages();
        MessageLanguage = 1;
    }

    // Formats `text` as if it were MessageDuplicateInfo's text in `language`.
    static UString FormatAs(int language, const char16_t *text, const std::vector<UString> &args) {
        // The table keeps the bare pointer after this call returns, so the text has to live until
        // Restore runs; the callers pass string literals. Language 0 changes the even slot and 1
        // the odd slot after it.
        InternationalMessages[2 * MessageDuplicateInfo + language] = text;
        MessageLanguage = language;
        // The pointers refer to the strings in args, which belongs to the caller and stays alive
        // during the call below.
        std::vector<const UString *> pointers;
        for (const UString &a : args) pointers.push_back(&a);
        return GetInternationalMessage(MessageDuplicateInfo, pointers);
    }
};

struct FormatCase {
    const char16_t *text;
    std::vector<UString> args;
    const char16_t *expected;
};

TEST_F(LocalizationTest, FillsPlaceholdersInBothLanguages) {
    // The rows cover order, repetition and surplus. A placeholder may be used twice or out of
    // order, and an argument without a placeholder is ignored. An argument that itself contains
    // '%0 %1 %' is inserted as it is and not scanned again; otherwise the lone sign at its end
    // would be an error.
    const FormatCase cases[] = {
        {u"%%", {}, u"%"},
        {u"100%% sure, %0%%", {u"50"}, u"100% sure, 50%"},
        {u"%0%1", {u"a", u"b"}, u"ab"},
        {u"ends with %0", {u"x"}, u"ends with x"},
        {u"%0 twice %0", {u"z"}, u"z twice z"},
        {u"[%1|%0]", {u"a", u"b"}, u"[b|a]"},
        {u"[%0]", {u"%0 %1 %"}, u"[%0 %1 %]"},
        {u"no placeholder", {u"unused"}, u"no placeholder"},
        {u"", {}, u""},
    };
    // Running both languages writes and reads both slots of the message, so a mix-up between them
    // would show.
    for (int language = 0; language <= 1; ++language)
        for (const FormatCase &c : cases)
            EXPECT_EQ(Text(FormatAs(language, c.text, c.args)), c.expected) << "language " << language;
}

// A fixed text outside the table is filled as a message is, whatever the message language, and
// takes its arguments as strings or as texts.
TEST_F(LocalizationTest, FillTextFillsAFixedTextAsAMessage) {
    for (int language = 0; language <= 1; ++language) {
        MessageLanguage = language;
        EXPECT_EQ(Text(FillText(u"Деструктор '~%0' уже определён", UString(u"A"))), u"Деструктор '~A' уже определён");
        // One argument is a plain text and the other a UString. They are numbered by position, so
        // %1 is 'b' and %0 is 'a', and the doubled sign becomes a single one.
        EXPECT_EQ(Text(FillText(u"[%1|%0] 100%%", u"a", UString(u"b"))), u"[b|a] 100%");
        EXPECT_EQ(Text(FillText(u"[%0]", UString(u"%0 %1 %"))), u"[%0 %1 %]");
    }
}

struct FormatErrorCase {
    const char16_t *text;
    // How many arguments to pass. They are numbered from 0, so with 2 arguments %1 is the highest
    // valid placeholder.
    int argCount;
    const char *error;
};

TEST_F(LocalizationTest, RejectsFaultyPlaceholdersWithTheirTexts) {
    // In '%%%' the first two signs make one literal percent sign and the third is left without a
    // partner, the same error as the sign at the end of '50%'. In '%0 %2' the first placeholder is
    // filled before the second fails, and the call must still throw.
    const FormatErrorCase cases[] = {
        {u"%0", 0, "Get international message failed: no argement index 0"},
        {u"%0 %2", 2, "Get international message failed: no argement index 2"},
        {u"a %x b", 1, "Get international message failed: sign '%x' is invalid"},
        {u"50%", 1, "Get international message failed: incomplete '%' sign"},
        {u"%%%", 0, "Get international message failed: incomplete '%' sign"},
    };
    for (int language = 0; language <= 1; ++language) {
        for (const FormatErrorCase &c : cases) {
            // With a count of 0 the vector is empty, so even %0 has nothing to refer to.
            const std::vector<UString> args(c.argCount, UString(u"a"));
            // EKInternalError is caught first, so a faulty text reported as an internal error
            // fails the test by its type, before its message text is compared.
            try {
                FormatAs(language, c.text, args);
                // Reached when FormatAs returns normally, which means the faulty placeholder was
                // accepted.
                ADD_FAILURE() << "no exception for " << c.error;
            } catch (const EKInternalError &) {
                ADD_FAILURE() << "internal error instead of " << c.error;
            } catch (const KException &e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        }
    }
}

TEST_F(LocalizationTest, MessageWithoutItsArgumentThrows) {
    for (int language = 0; language <= 1; ++language) {
        MessageLanguage = language;
        try {
            // No arguments are passed although the text uses %0, so a table message fails with the
            // same error as a text put in by FormatAs.
            InternationalMessage(MessageExpected);
            ADD_FAILURE() << "no exception";
        } catch (const KException &e) {
            EXPECT_STREQ(e.what(), "Get international message failed: no argement index 0");
        }
    }
}

TEST_F(LocalizationTest, OutOfRangeNumberOrLanguageIsAnInternalError) {
    // Valid numbers run from 0 to InternationalMessageCount - 1, so the count itself is the first
    // one too large.
    for (int n : {-1, InternationalMessageCount, 1000}) EXPECT_THROW(InternationalMessage(n), EKInternalError) << n;
    // Without a check these values could still hit a slot: language 2 of message n lands on 2 * n
    // + 2, the Russian text of message n + 1, and -1 lands on the English text of message n - 1.
    // An exception is required instead of a wrong text.
    for (int language : {-1, 2}) {
        MessageLanguage = language;
        EXPECT_THROW(InternationalMessage(MessageErrorPrefix), EKInternalError) << language;
    }
}

TEST_F(LocalizationTest, FormatsTableMessages) {
    EXPECT_EQ(Text(InternationalMessage(MessageNormalExit, UString(u"0"))), u"[OK] Return code = 0");
    const UString library(u"gdi");
    // GetInternationalMessage accepts a KList of pointers as well as the std::vector used in
    // FormatAs. The list stores the address of library, which therefore has to outlive the call.
    KList<const UString *, int> args;
    args.Add(&library);
    EXPECT_EQ(Text(GetInternationalMessage(MessageLibraryNotLoaded, args)),
              u"When starting failed to load library 'gdi'");
    // The language is looked up at each call, so the switch takes effect at once and the table
    // need not be initialised again.
    MessageLanguage = 0;
    EXPECT_EQ(Text(InternationalMessage(MessageNormalExit, UString(u"0"))),
              u"[OK] Исполненное приложение вернуло код = 0");
    EXPECT_EQ(Text(InternationalMessage(MessageMethodNotFound, UString(u"M"), UString(u"L"))),
              u"При запуске не удалось найти метод 'M' в библиотеке 'L'");
    EXPECT_EQ(Text(InternationalMessage(MessageCannotDeclare, UString(u"класс"), UString(u"A"), UString(u"поле"))),
              u"Нельзя объявить класс 'A', уже существует поле с таким именем");
}

// Builds an expected text from pairs of indent and line. {3, u"Syntax:"} becomes three blanks, the
// words and a line break, and {0, u""} becomes an empty line. The last line ends with a break too,
// so the message has to do the same.
std::u16string Lines(const std::vector<std::pair<int, std::u16string>> &lines) {
    std::u16string text;
    for (const auto &[blanks, line] : lines) text += std::u16string(blanks, u' ') + line + u"\n";
    return text;
}

TEST_F(LocalizationTest, UsageTextFillsBothPlaceholders) {
    const std::u16string russian = Lines({
        {3, u"Синтаксис:"},
        {0, u""},
        {6, u"Для компиляции в .VM :"},
        {9, u"tovic [параметры] ИмяФайлаИсходногоТекста.Tovic"},
        {0, u""},
        {12, u"[параметры]:"},
        {15, u"-WriteDisasm     - записать листинг дизассемблера"},
        {15, u"-WriteDebug      - записать отладочную информацию"},
        {15, u"-Run             - исполнить после компиляции"},
        {15, u"-EnglishMessages - show messages in English"},
        {0, u""},
        {6, u"Для исполнения .VM :"},
        {9, u"tovic ИмяФайла.VM"},
        {0, u""},
    });
    const std::u16string english = Lines({
        {3, u"Syntax:"},
        {0, u""},
        {6, u"Compile to .VM :"},
        {9, u"tovic [parameters] SourceFileName.Tovic"},
        {0, u""},
        {12, u"[parameters]:"},
        {15, u"-WriteDisasm - write disassembler list"},
        {15, u"-WriteDebug  - write debug info"},
        {15, u"-Run         - run after compiling"},
        {0, u""},
        {6, u"Run .VM :"},
        {9, u"tovic FileName.VM"},
        {0, u""},
    });
    // A single argument is passed, and the name has to appear both in the line for compiling and
    // in the line for running. English comes first because the fixture has already selected it.
    EXPECT_EQ(Text(InternationalMessage(MessageUsage, UString(u"tovic"))), english);
    // The switch to English messages is listed in the Russian text alone. This states the
    // difference by itself, so that it is not taken for a line forgotten in the list above.
    EXPECT_EQ(english.find(u"-EnglishMessages"), std::u16string::npos);
    MessageLanguage = 0;
    EXPECT_EQ(Text(InternationalMessage(MessageUsage, UString(u"tovic"))), russian);
}

struct TableText {
    // The message number, not a slot: the texts lie at 2 * n and 2 * n + 1.
    int n;
    const char16_t *russian;
    const char16_t *english;
};

TEST_F(LocalizationTest, TableHoldsTheShippedTexts) {
    // A message added to the table has to be counted here as well. With 91 messages the highest
    // number is 90, the last row below.
    EXPECT_EQ(InternationalMessageCount, 91);
    // The texts are compared unformatted, so placeholders, blanks at the end and line breaks
    // belong to what is checked. The rows are a selection and not the whole table.
    const TableText texts[] = {
        {7, u"[Ошибка] ", u"[Error] "},
        {9, u"Внутренняя ошибка компилятора: '%0'", u"Internal compiler error: '%0'"},
        {15, u"Необработанная внутренняя ошибка: '%0'", u"Internal error: '%0'"},
        {29, u"Ожидается '%0'", u"'%0' is expected"},
        {45, u"Ожидается закрывающий апостроф '", u"'Closing apostrophe ' is expected"},
        {48, u"Нельзя объявить %0 '%1', уже существует %2 с таким именем",
         u"Cannot declare %0 '%1', %2 is already declared "},
        {49, u"Предыдущий %0 c именем '%1'", u"Previous %0 name '%1'"},  // Latin c
        {61, u"Ожидается ключевое слово '%0' или '%1'", u"Keywords '%0' or '%1' is expected"},
        {76, u"[Необработанное исключение] %0", u"[Unhandled exception] %0"},
        {78, u"[OK] Исполненное приложение вернуло код = %0", u"[OK] Return code = %0"},
        {79, u"[Внутренняя ошибка виртуальной машины] %0", u"[Internal error of virtual machine] %0"},
        {80, u"[Ошибка исполнения] %0", u"[Runtime error] %0"},
        {81, u"Стэк исчерпан, необходимо его увеличение", u"Stack is exhausted, it is necessary to increase"},
        {82, u"Стэк повреждён", u"Stack is corrupted"},
        {83, u"Недопустимый параметр '%0'\n", u"Invalid parameter '%0'\n"},
        {84, u"Слишком большая целочисленная константа", u"Integer constant is too large"},
        {85, u"Слишком глубокая вложенность конструкций (допускается не более 256 уровней)",
         u"Constructs are nested too deeply (at most 256 levels)"},
        {86, u"Строковые константы превышают допустимый размер образа", u"String constants exceed the size an image allows"},
        {87, u"Слишком глубокая вложенность параметров объекта обобщённого класса '%0'",
         u"The parameters of generic class '%0' are nested too deeply"},
        {88, u"Деструктор класса '%0' оставил ссылку на свой объект",
         u"The destructor of class '%0' left a reference to its object"},
        {89, u"Имя библиотеки '%0' должно быть именем файла без каталога",
         u"The name of library '%0' must be a file name without a directory"},
        {90, u"Класс '%0' содержит больше 65 535 членов", u"Class '%0' has more than 65,535 members"},
    };
    for (const TableText &t : texts) {
        // Wrapping the table entry in a std::u16string makes this compare characters; two bare
        // pointers would be compared by address. For message 7 the slots are 14 and 15.
        EXPECT_EQ(std::u16string(InternationalMessages[2 * t.n]), t.russian) << t.n;
        EXPECT_EQ(std::u16string(InternationalMessages[2 * t.n + 1]), t.english) << t.n;
    }
    // The "c" of Russian MessagePreviousDeclaration is Latin, not the Cyrillic U+0441.
    EXPECT_EQ(std::u16string(InternationalMessages[2 * 49]).find(u'\u0441'), std::u16string::npos);
    // rfind with start position 0 can match only at the very beginning, so this tests for a
    // prefix. What follows the build placeholder is left open.
    EXPECT_EQ(std::u16string(InternationalMessages[0]).rfind(u"\nПлатформа ВЕСТРАКО, версия 3 сборка %0, ", 0), 0u);
    EXPECT_EQ(std::u16string(InternationalMessages[1]).rfind(u"\nPlatform VESTRAKO, version 3 build %0, ", 0), 0u);
}

// Three arguments cover %0 to %2. A table text with a higher placeholder or a stray percent sign
// makes InternationalMessage throw, which fails the test, so new messages are checked without
// being listed.
TEST_F(LocalizationTest, EveryTableTextFormatsWithThreeArguments) {
    const UString a(u"a"), b(u"b"), c(u"c");
    for (int language = 0; language <= 1; ++language) {
        MessageLanguage = language;
        for (int n = 0; n < InternationalMessageCount; ++n) {
            // Stops at a null slot before the text is formatted, and names the message number.
            ASSERT_NE(InternationalMessages[2 * n + language], nullptr) << n;
            const UString text = InternationalMessage(n, a, b, c);
            // The arguments contain no percent sign, so one found here comes from the table text.
            // A message with a literal '%%' would therefore fail too, and would need this check
            // changed.
            EXPECT_EQ(Text(text).find(u'%'), std::u16string::npos) << n;
        }
    }
}

TEST_F(LocalizationTest, PrintsMessagesAsUtf8Lines) {
    // Has to exist before the first print, since its Text() is expected to hold everything printed
    // below.
    KStdoutCapture console;
    // An empty string still has to produce its line break, which is the first line of the expected
    // output.
    PrintLine(UString());
    PrintInternationalMessage(MessageNormalExit, UString(u"7"));
    MessageLanguage = 0;
    PrintInternationalMessage(MessageRuntimeError, UString(u"ё"));
    // The arguments are '.tovic' and '.vm'; the stars in front of them in the output belong to the
    // message text.
    PrintInternationalMessage(MessageSourcesAndImage, UString(u".tovic"), UString(u".vm"));
    EXPECT_EQ(console.Text(),
              "\n"
              "[OK] Return code = 7\n"
              "[Ошибка исполнения] ё\n"
              "Нельзя одновременно задать имена файлов *.tovic (для компиляции) и *.vm (для исполнения)\n");
}

}  // namespace
