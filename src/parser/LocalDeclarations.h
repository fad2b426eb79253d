// Local-variable declarations met in an expression statement (internal to the expression parser).
#pragma once

#include "parser/Code.h"
#include "parser/ExpressionParser.h"

// The value words that read as constants (this, true, false, null in either language).
bool IsConstantWord(const KScriptLexeme &word);

// Declares the variables of a declaration whose type is the expression in the holder: each becomes
// a local of the routine, each initialiser a statement of the block after it. Returns the end word.
const char16_t *DeclareLocals(KExpressionEngine &engine, KExpressionEngine::KParseRequest &request,
                              const KCode &afterName);
