// The checks of a member that selection has chosen: access and static use (the access rules of
// semantics/AccessRules.h) and virtual dispatch.
#pragma once

#include "model/ScriptLookup.h"

class KScriptEngine;

// Checks the method, constructor or indexer in `cursor` as used in the code of `context` with the
// access mode of SelectMember; operators and event invocations pass unchecked. A method named
// without an object may be replaced in the cursor by the entry `context` holds for it; a virtual
// method that is to be called directly comes back as a plain method. Refusals are compile errors,
// reported at `name` (methods) or at `callRange` (indexers).
void CheckSelectedMember(KScriptEngine *engine, int accessMode, KScriptClass *context, KScriptLookup &cursor,
                         const KScriptLexeme &name, const KScriptLexeme &callRange);
