// The built-in classes: the twenty classes every compile starts with (object, the value classes,
// string, the null class, the pointer classes of byte and object, Metatype, the control-flow and
// run-time exception classes and Memory), with the operators, conversions and routines that give
// them their meaning, and the three prebuilt objects that break, continue and return throw.
#pragma once

class KScriptEngine;
class KScriptNamespace;

// Makes the built-in classes in `root` (the engine's Root; the pointer classes go into Internal),
// records them in the engine's class fields and places the prebuilt objects at the start of the
// objects area. Runs once per compile, on a new engine whose reader and namespaces exist, before
// the first source is parsed; the class serials start again at 0.
void RegisterBuiltinClasses(KScriptEngine *engine, KScriptNamespace *root);
