// The application of one stacked operator: the operand records it takes, the operands no operator
// accepts, and the branch that writes its code (an operator member's call, or a branch of its own).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// Applies the operator at `index` of the work's operator stack; `final` at the end of the expression.
void ApplyOperator(KScriptEngine *engine, KBuildParsingWork *work, bool discard, int index, bool final);
