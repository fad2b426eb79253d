// The bilingual message table, the message language switch, the formatter that fills a
// message's numbered placeholders, and the console output of messages.
#pragma once

#include <array>
#include <span>

#include "core/Klist.h"
#include "core/Kstrings.h"
#include "core/Messages.h"

// Russian text of message n at index 2n, English text at 2n + 1.
using InternationalMessageTable = std::array<const char16_t *, 2 * InternationalMessageCount>;
extern InternationalMessageTable InternationalMessages;

// The two languages of messages and keywords.
inline constexpr int LanguageRussian = 0;
inline constexpr int LanguageEnglish = 1;

// LanguageRussian or LanguageEnglish; a message takes the language that holds when it is formatted.
extern int MessageLanguage;

// (Re)fills InternationalMessages with the program's texts.
void InitInternationalMessages();

// Argument d of a message is item d; the strings are borrowed.
using InternationalMessageArgs = std::span<const UString *const>;

// Message n in the current language, "%d" replaced by argument d and "%%" by "%".
// Throws EKInternalError for a number outside the table or a language other than 0 and 1, and
// KException for a placeholder without argument, a lone final "%" or "%" before anything else.
UString GetInternationalMessage(int n, InternationalMessageArgs args);
UString GetInternationalMessage(int n, const KList<const UString *, int> &args);

UString InternationalMessage(int n);
UString InternationalMessage(int n, const UString &a0);
UString InternationalMessage(int n, const UString &a0, const UString &a1);
UString InternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2);
UString InternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2, const UString &a3);

// A fixed text outside the table (one of the Russian compile-error texts that each part of the
// compiler names in its *ErrorTexts.h) filled as a message is: "%d" replaced by argument d and
// "%%" by "%"; the text does not change with the message language.
UString FillText(const char16_t *text, InternationalMessageArgs args);

template <class... Args>
requires(sizeof...(Args) > 0) UString FillText(const char16_t *text, const Args &...args) {
    const UString values[] = {args...};
    const UString *pointers[sizeof...(Args)];
    for (size_t i = 0; i < sizeof...(Args); ++i) pointers[i] = &values[i];
    return FillText(text, InternationalMessageArgs(pointers, sizeof...(Args)));
}

// The message followed by a line end on the console, flushed.
void PrintInternationalMessage(int n);
void PrintInternationalMessage(int n, const UString &a0);
void PrintInternationalMessage(int n, const UString &a0, const UString &a1);
void PrintInternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2);
void PrintInternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2, const UString &a3);
void PrintInternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2, const UString &a3,
                               const UString &a4);

// The text up to its first NUL, then a line end, flushed; an empty string writes only the line end.
void PrintLine(const UString &text);
