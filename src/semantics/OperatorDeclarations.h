// The rules of operator and cast declarations that need resolved types. The declaration parser
// has checked their form (public static, operand counts); here each operator or cast a class
// declares must involve the class, take its operands by value, not lead between a class and its
// own ancestor or descendant, and not be declared as well by the class at its other end.
#pragma once

class KScriptClass;
class KScriptEngine;

// Checks the operators and casts in the static routine list of `type`, first to last; the first
// broken rule is reported and ends the compile.
void CheckOperatorDeclarations(KScriptEngine *engine, KScriptClass *type);
