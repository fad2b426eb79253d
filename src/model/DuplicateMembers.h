// The duplicate test the declaration parser runs for every named member it declares: a name that its scope
// already holds is refused with MessageCannotDeclare at the new name and MessagePreviousDeclaration at the
// earlier declaration, except that routines (methods, static and virtual methods) may share a name; their
// parameter lists are compared later, in class completion.
#pragma once

#include "model/ScriptLookup.h"

class KDiagnostics;

// Looks the new member's `name` (the reader's last token) up in `scope` (a class finds what it declares so
// far, a namespace its members, an enum its items) and reports a duplicate of the new member of lookup kind
// `kind`.
void CheckDuplicateMember(KScriptContext &scope, int kind, const KScriptLexeme &name, KDiagnostics &diagnostics);

// Stores MessageCannotDeclare (the new member's kind word, its name, the found member's kind word) at the
// new member's `name` and MessagePreviousDeclaration at the found member's declaration, then ends the compile with
// KScriptParseError.
[[noreturn]] void ReportDuplicateMember(KScriptContext &scope, int kind, const KScriptLookup &lookup,
                                        const KScriptLexeme &name, KDiagnostics &diagnostics);
