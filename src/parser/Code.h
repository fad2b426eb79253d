// KCode: the source reader and lexer. It reads one decoded source text at a time, on demand (there
// is no token list): the parsers ask it, at its position, for a punctuation word, a literal, a
// keyword row, a name or a number. Line and column are kept in UTF-16 units (a TAB counts 8).
//
// A KCode is a small plain value: the parsers copy it to look ahead and keep or drop the copy's
// position. Every copy refers to the one store of diagnostics of its compilation (KDiagnostics), which
// the reader does not own (KSources does), so a diagnostic reported through a copy lands in that store.
#pragma once

#include "base/CharacterClasses.h"
#include "base/NestingLimit.h"
#include "base/SourcePosition.h"
#include "core/Kstrings.h"

class KDiagnostics;
class KScriptParsedType;
class KSources;

class KCode {
public:
    // Up to five punctuation words tried in one step. The whole set offers FullCount words, the
    // short set its first ShortCount words; unused slots are null.
    struct KLexemeSet {
        const char16_t *Words[5];
        unsigned char FullCount;
        unsigned char ShortCount;
    };

    enum : int { NumberAny = 0, NumberInteger = 1, NumberReal = 2 };
    // A decimal constant: Kind NumberInteger with Integer, or NumberReal with Real.
    struct KNumber {
        union {
            int Integer;
            double Real;
        } Value;
        int Kind;
    };

    // The 14 punctuation words "=" "," ";" ":" "." "{" "}" "(" ")" "<" ">" "[" "]" "*". Matching
    // operations return these very pointers, so callers tell the words apart by comparing them.
    static const char16_t *const Lexemes[14];
    static const KLexemeSet LexemeSets[21];

    // A reader over no text that reports into `diagnostics`, which must outlive it and its copies.
    explicit KCode(KDiagnostics &diagnostics) noexcept;

    KDiagnostics &Diagnostics() const noexcept { return *diagnostics; }

    // --- Source selection ---
    // Points the reader at item `index` of the sources (the list's index error outside them).
    void SelectSource(const KSources &sources, int index);
    // Points the reader at a text of `length` units followed by a NUL; position {text, source, 1, 1},
    // last token the no-position range, no nesting. The stored messages stay.
    void SetText(const char16_t *text, int length, int source) noexcept;

    // --- Reading (each skipping operation first passes blanks, line ends and comments) ---
    // Advances `position` over blanks, line ends and nested comments; reports
    // MessageCommentNotStarted, MessageCommentNotFinished, MessageNestedCommentNotFinished.
    void SkipBlanksAndComments(KSourcePosition &position);
    // Skips at the reader's own position when a blank, line end or comment may start there.
    void SkipBlanks();
    // Without skipping, consumes everything up to and including `unit` (a TAB counts 1 here);
    // the last token runs from the start to the unit. False when the text ends first.
    bool ScanToChar(char16_t unit);
    // The first word of the set (whole: FullCount words, else ShortCount) standing at the position,
    // consumed; null when none does (then, with `report`, MessageExpected naming the whole set).
    const char16_t *MatchLexemeSet(const KLexemeSet &set, bool whole, bool record, bool report);
    // MatchLexemeSet on `first`, then on `second`; with `report`, MessageExpected naming both sets.
    const char16_t *MatchEitherLexemeSet(const KLexemeSet &first, const KLexemeSet &second, bool record, bool report,
                                         bool whole);
    // Consumes `text` when it stands at the position (no word-boundary test).
    bool MatchLiteral(const char16_t *text, bool record);
    // Whether `text` stands at the position; consumes nothing beyond the blanks.
    bool PeekLiteral(const char16_t *text);
    // The keyword of `row` in Russian, then in English; consumed and recorded on success.
    bool MatchKeyword(int row);
    // One keyword with the word-boundary rules; `second` (or null) must follow after blanks.
    bool MatchKeywordRow(const char16_t *word, const char16_t *second);
    // The first reserved row, in row order, whose keyword stands at the position, consumed; -1 when
    // none.
    int FindReservedKeyword();
    // A name: a name letter, then letters and digits, and no reserved word; its range is the last token. With
    // `keepStart` reading starts at the position without skipping, and the last token's begin stays as the
    // caller set it. MessageSourceEndNameExpected, MessageNameExpected, MessageKeywordAsName with `report`,
    // else false.
    bool ReadIdentifier(bool report, bool keepStart);
    // A decimal constant at the position (no skipping; the caller sets the last token's begin). `expected` is
    // NumberAny, NumberInteger or NumberReal; MessageIntegerExpected, MessageRealExpected,
    // MessageNumberExpected.
    void ReadNumber(KNumber &number, int expected);

    // --- Type names ---
    // Reads a type name (names joined by ".", each optionally with generic arguments, then
    // optionally pointer stars) and appends its items. `reportName`: the first name must be there;
    // `reportArgs`: the generic arguments of this name must be well formed. A "." not followed by a
    // name is always reported. Without reporting a failure is false, keeping the items so far.
    bool ParseTypeName(KScriptParsedType &parsed, bool reportName, bool reportArgs);
    // Reads one generic argument list after its "<", consumed and recorded; arguments nested in it
    // are read without reporting.
    bool ParseTemplateArguments(KScriptParsedType &parsed, bool report);

    // --- Nesting guard of every recursive parser ---
    static constexpr int MaxNestingDepth = ::MaxNestingDepth;
    // One level of nested constructs for the length of a scope. Entering a level while
    // MaxNestingDepth are active reports the nesting error at the last token.
    class KNestingLevel {
    public:
        explicit KNestingLevel(KCode &code) : code(code) { code.EnterNesting(); }
        KNestingLevel(const KNestingLevel &) = delete;
        KNestingLevel &operator=(const KNestingLevel &) = delete;
        ~KNestingLevel() { --code.NestingDepth; }

    private:
        KCode &code;
    };
    void EnterNesting();
    // Consumes the run of "*" standing at the position and returns its length. Each star is one
    // more level of pointer type, so a run longer than MaxNestingDepth reports the nesting error
    // at its first star beyond the limit.
    int MatchStars();

    // The words of the set (full count) joined by blanks.
    static UString LexemeSetText(const KLexemeSet &set);
    // The words of both sets, quoted, joined by ", " and, before the last, by MessageOr ("or").
    static UString LexemeSetsText(const KLexemeSet &first, const KLexemeSet &second);

    // --- The reader's own reports: an error at its position or its last token, stored in Diagnostics(),
    // then KScriptParseError. An error anywhere else is reported to the store itself.
    [[noreturn]] void ReportError(const UString &text);
    [[noreturn]] void ReportErrorAtToken(const UString &text);
    // MessageExpected naming the text, the keyword of `row`, one set's words or both sets' words.
    [[noreturn]] void ReportExpected(const char16_t *text);
    [[noreturn]] void ReportExpectedKeyword(int row);
    [[noreturn]] void ReportExpectedSet(const KLexemeSet &set);
    [[noreturn]] void ReportExpectedSets(const KLexemeSet &first, const KLexemeSet &second);

    // --- State, read and set by the parsers ---
    const char16_t *TextBegin = nullptr;
    const char16_t *TextEnd = nullptr;  // the unit here is the text's terminating NUL
    KSourcePosition Position{nullptr, -1, 0, 0};
    KScriptLexeme LastToken{{nullptr, -1, 0, 0}, {nullptr, -1, 0, 0}};
    int NestingDepth = 0;  // levels of nested constructs being read; copied with the reader

    bool AtEnd() const noexcept { return Position.Pointer >= TextEnd; }

private:
    KDiagnostics *diagnostics;
};
