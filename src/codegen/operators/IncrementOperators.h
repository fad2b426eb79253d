// "++" and "--", a branch of ApplyOperator that writes code of its own on the variable. It takes the
// engine, the work, the index of its operator on the work's operator stack and the slot of the
// operand record ApplyOperator found (0 = the bottom of the operand model).
#pragma once

class KBuildParsingWork;
class KScriptEngine;

// "++" and "--", prefix and postfix (ids 6 to 9).
void ApplyIncrementDecrement(KScriptEngine *engine, KBuildParsingWork &work, int index, int operand, bool discard,
                             bool final);
