// The entries through which the machine constructs the exceptions it raises itself (no object, a
// division by zero, an invalid or ambiguous cast, a library failure). The machine builds a frame
// like a call's, with the new object as this (and, for a library failure, the message string) as
// arguments, and jumps to the entry; the entry calls the class's ordinary constructor, gives back
// what the machine passed and raises the object with ReturnThrow. The constructors themselves end
// like every other routine, so script code may call them too.
#pragma once

class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// Checks, before a constructor of one of the machine-raised classes is assembled, that the class
// keeps a constructor without parameters for the machine to enter; else reports at the first
// constructor the class declares.
void CheckRaisedClassConstructors(KScriptEngine *engine, KScriptClass *type);
// Appends the machine's entry for `constructor` of `type` when it is one the machine enters (the
// constructor without parameters of a raised class, ExceptionLibrary's constructor of one string)
// and records its position for the image footer.
void AppendRaiseEntry(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor);
