// Execution of the CallLibrary instruction: a call of a native method with the arguments on the
// machine stack, its result stored right below them, and a failure turned into a script
// ExceptionLibrary.
#pragma once

class KScriptEnvironment;

// Executes the CallLibrary instruction at the environment's IP, with SP at the stack's used size.
// The first execution of an instruction checks its record and method (a fault throws
// KException, the machine's internal error) and keeps its call interface in the environment for
// the rest of the run. Then:
//   - the arguments are the top CallingStackSize bytes of the stack; they stay there;
//   - the result is stored right below them (char 2 bytes, int, bool and pointer 4, double 8, a
//     struct its size; nothing for void) and IP moves past the instruction;
//   - a failure of the native method, or a pointer result outside the machine's memory, raises
//     ExceptionLibrary instead: its constructor is entered with the return address after the
//     instruction, and the program goes on there with the exception pending.
// Throws KRuntimeError when the stack or the heap has no room for the raise.
void CallLibraryMethod(KScriptEnvironment &environment);
