// The expression parser. ParseExpression reads one expression of the source into the items of a
// KScriptParsedExp, up to one of the end words its caller names, and returns the end word found. It
// checks the syntax as it goes but builds no tree: items stand in source order and precedence is
// applied later by the expression compiler. Arguments, indexers and the branches of a conditional
// are read by nested calls on the same expression object.
//
// Two things look like expressions but are not: a cast, accepted as a parenthesised name followed by
// an operand, and a local-variable declaration (a type, a name, an optional initialiser), which an
// expression statement of a block turns into local variables and initialiser statements.
#pragma once

#include <cstdint>

#include "parser/Code.h"
#include "parser/OperatorTable.h"

class KScriptObj;
class KScriptObjBlock;
class KScriptObjRoutine;
class KScriptParsedExp;

struct KExpressionEngine::KParseRequest {
    // --- Filled by the caller ---
    const KCode::KLexemeSet *EndSet = nullptr;        // the words that end the expression
    const KCode::KLexemeSet *SecondEndSet = nullptr;  // tried when no word of EndSet matches, or null
    KCode *Reader = nullptr;
    // The block-like statement in which the expression stands as a statement, or null; only there
    // may it declare local variables. Given only together with its routine.
    KScriptObj *Parent = nullptr;
    KScriptObjRoutine *Routine = nullptr;  // whose local variables a declaration adds to
    // The slot holding the expression to fill. A declaration empties it: the expression becomes the
    // first variable's type and the holder lends itself to each initialiser while it is read.
    KScriptParsedExp **Holder = nullptr;

    // --- Working state of the parser ---
    KOperatorSet Allowed = 0;           // the expression tokens allowed next, one bit each
    int OpenBrackets = 0;               // grouping "(" of this call not yet closed
    const char16_t *EndWord = nullptr;  // the end word found by ReadExpressionToken
    // Groups that the calls enclosing a conditional's second branch still hold open: while there
    // are any, only the short end sets end the branch, and a ")" closing one of them ends it unread.
    int EnclosingGroups = 0;

    bool Allows(int token) const noexcept { return ((Allowed >> token) & 1) != 0; }
};

// Expression tokens beyond the operator ids (which are the first tokens) and TokenName,
// TokenConstant, TokenCallBracket and TokenEndWord numbered after them (base/OperatorIds.h).
inline constexpr int TokenNothing = OpNone;  // nothing recognised, or the text end

// Reads one expression into the expression in the request's holder, or turns a declaration into
// local variables; returns the end word, an entry of KCode::Lexemes. The reader stands after it.
// Every syntax error is reported and ends the compile by KScriptParseError.
const char16_t *ParseExpression(KExpressionEngine &engine, KExpressionEngine::KParseRequest *request);

// Reads one expression token at the reader's position: an operator id, a name (not yet appended),
// a constant (appended), an end word (stored in the request) or TokenNothing. Every string constant
// reserves its room in the engine's objects size.
int ReadExpressionToken(KExpressionEngine &engine, KExpressionEngine::KParseRequest *request);

// Whether the text of the range is the Russian or the English word of keyword `row`.
bool LexemeIsKeyword(const KScriptLexeme &lexeme, int row);

// Counts one more local variable of the block, making the routine's local-variable holder first
// when there is none.
void RegisterBlockLocal(KScriptObjBlock *block);
