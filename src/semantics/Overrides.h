// Override and access rules: every virtual routine a class declares is matched against the
// virtual slots it inherits. A match must be declared override, be a function exactly when the
// inherited routine is one, return a result the caller can use as the inherited one's, and keep
// the inherited access level; it is then recorded in every inherited slot it matches. A routine
// declared override that matches nothing is refused.
#pragma once

class KScriptClass;
class KScriptEngine;

// The rules over the class's own virtual table (inherited slots first, then its own), each
// accepted override recorded in the inherited slot; the first violation is reported at the class's
// own routine and ends the compile.
void CheckOverrideRules(KScriptEngine *engine, KScriptClass *type);
