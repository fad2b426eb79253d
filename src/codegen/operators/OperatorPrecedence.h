// The shunting-yard core of the expression compiler: stacked operators applied by level and
// associativity before a new one is stacked, and the one text of every operand jump that does not
// fit its 16 bits.
#pragma once

#include "codegen/code/WorksPool.h"
#include "core/Kstrings.h"

class KScriptEngine;

// Applies every stacked operator that binds tighter than `operation`, the operator about to be
// stacked; a stacked "(" stops the walk.
void PopOperators(KScriptEngine *engine, KBuildParsingWork *work, bool discard, int operation);

// The closing bracket: applies the operators stacked above the nearest "(" and drops them with it.
void CloseBracket(KScriptEngine *engine, KBuildParsingWork *work, bool discard);

// The slot of the left operand of a binary operator whose right operand is in slot `right`: the
// record beneath it, or the one beneath that when the right operand is a member whose object has a
// record of its own (an instance property, an indexer, a method reached through ".").
int LeftOperandSlot(const KBuildParsingWork &work, int right);

// The operator as messages show it: its symbol, or "(" + the target class + ")" for a cast.
UString OperatorSymbolText(KScriptEngine *engine, const KBuildParsingWork::KOpStackItem &entry);

// Reports "Слишком большой объём кода в операнде оператора '<symbol>'" at the operator `at`: a jump
// over an operand's code (a lazy "&&"/"||", either jump of "?") that does not fit 16 bits.
[[noreturn]] void ReportOperandCodeTooLarge(KScriptEngine *engine, const KScriptLexeme &at, const UString &symbol);
