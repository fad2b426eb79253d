// The punctuation words, the 21 lexeme sets and the texts that name them in messages.
#include "core/Localization.h"
#include "parser/Code.h"
#include "parser/Lexemes.h"

using namespace lexemes;

// Supplies the fixed word tables the parser matches against and turns the sets into text for
// syntax errors. A caller passes one or two sets to the reader, which hands back the matched
// entry's pointer. When nothing fits, the same sets are spelled out in the message, so matching
// and reporting draw on one list.
constinit const char16_t *const KCode::Lexemes[14] = {
    Assign, Comma, Semicolon, Colon, Dot, OpenBrace, CloseBrace,
    OpenParen, CloseParen, Less, Greater, OpenBracket, CloseBracket, Star,
};

// The position of a row is its identity: the names in Lexemes.h bind by index, so inserting or
// reordering rows silently redirects them. The last number counts the leading words that still
// match while a group is open. In row 18 a comma then still ends the expression but ")" does not,
// so the closing word must stay last.
constinit const KCode::KLexemeSet KCode::LexemeSets[21] = {
    {{Assign}, 1, 1},                                          // 0
    {{Comma}, 1, 1},                                           // 1
    {{Semicolon}, 1, 1},                                       // 2
    {{OpenBrace}, 1, 1},                                       // 3
    {{CloseParen}, 1, 1},                                      // 4
    {{CloseBracket}, 1, 1},                                    // 5
    {{OpenParen, Semicolon}, 2, 2},                            // 6
    {{OpenParen, Assign}, 2, 2},                               // 7
    {{OpenParen, Assign, Comma}, 3, 3},                        // 8
    {{OpenParen, Assign, Comma, Semicolon}, 4, 4},             // 9
    {{OpenParen, Assign, Comma, Semicolon, OpenBrace}, 5, 5},  // 10
    {{Comma, OpenBrace}, 2, 2},                                // 11
    {{Comma, CloseBrace}, 2, 2},                               // 12
    {{Comma, Semicolon}, 2, 2},                                // 13
    {{Comma, Assign, CloseBrace}, 3, 3},                       // 14
    {{Comma, Greater}, 2, 2},                                  // 15
    {{Colon, OpenBrace}, 2, 2},                                // 16
    {{CloseParen}, 1, 0},                                      // 17
    {{Comma, CloseParen}, 2, 1},                               // 18
    {{Comma, CloseBracket}, 2, 1},                             // 19
    {{Colon}, 1, 0},                                           // 20
};

UString KCode::LexemeSetText(const KLexemeSet &set) {
    UString text;
    for (int k = 0; k < set.FullCount; ++k) {
        if (k > 0)
            text += UString(u" ");
        text += UString(set.Words[k]);
    }
    return text;
}

UString KCode::LexemeSetsText(const KLexemeSet &first, const KLexemeSet &second) {
    // Room for two sets of five words, the longest row; a longer row needs a larger array.
    const char16_t *words[10];
    int count = 0;
    for (const KLexemeSet *set : {&first, &second})
        for (int k = 0; k < set->FullCount; ++k)
            words[count++] = set->Words[k];
    UString text;
    for (int k = 0; k < count; ++k) {
        // The last word is joined by "or", the others by commas: "(", "=", "," with ";" give '(',
        // '=', ',' or ';'. A word in both sets appears twice.
        if (k > 0)
            text += k + 1 < count ? UString(u", ") : UString(u" ") + InternationalMessage(MessageOr) + UString(u" ");
        text += UString(u"'") + UString(words[k]) + UString(u"'");
    }
    return text;
}
