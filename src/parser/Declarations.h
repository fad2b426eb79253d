// The declaration parser: it reads the declarations of one source into the program model —
// namespaces (reopened by name, also from a later source), classes and structs (plain, partial and
// generic) with their parent lists, every member of a class body, events and enums. Nothing is
// resolved here: parents, member types and parameter types stay parsed type names, and bodies and
// initialisers parsed statements and expressions. Every error is stored and ends the compile with
// KScriptParseError; what was built until then stays in the model, owned by its scope.
#pragma once

class KScriptClass;
class KScriptEngine;
class KScriptNamed;

// Reads declarations with the engine's reader into `scope`. With `row` -1 the scope is a namespace
// and the call reads declarations up to the namespace's "}" or the end of the text. Any other row is
// the keyword already read in a class body (1 class, 2 partial, 3 struct): the call declares exactly
// that one nested class of `scope`, with member access `access`, and returns after its body. Every
// call is one level of the reader's nesting guard.
void ParseDeclarations(KScriptEngine *engine, KScriptNamed *scope, int row, int access);

// Read an enum or an event declaration after its keyword. The slot is set to null first and holds
// the new object from the moment it exists, so the scope owns it before anything further can fail;
// it stays null when the name fails. The slot is a namespace member entry or a class's envelope.
void ParseEnum(KScriptEngine *engine, KScriptNamed *&slot, KScriptNamed *scope);
void ParseEnum(KScriptEngine *engine, KScriptClass *&slot, KScriptNamed *scope);
void ParseEvent(KScriptEngine *engine, KScriptNamed *&slot, KScriptNamed *scope);
void ParseEvent(KScriptEngine *engine, KScriptClass *&slot, KScriptNamed *scope);
