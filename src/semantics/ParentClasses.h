// Parent classes and partial classes: every parent name of a class, and of each further part of a
// partial class, is resolved to a class and checked; all parts must name the same parents in the
// same order.
#pragma once

#include "semantics/ClassCompletion.h"

class KScriptObj;
struct KScriptLexeme;

// Resolves the parent names still held by the class's parent records and its parts, stores the
// classes into the records and empties the part list. Ends the compile on the first error.
void CheckPartialParents(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain);
// Resolves the parsed name in `slot` (a parent record's or a part's parent field) for `type`,
// stores the class found into the slot and checks it; `position` is the range of the name's first
// item. The parsed name is deleted unless `type` shares it with its generic.
void ResolveParentClass(KScriptEngine *engine, KScriptObj *&slot, const KScriptLexeme &position, KScriptClass *type,
                        KClassesChain &chain);
