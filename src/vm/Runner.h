// Running one bytecode image.
#pragma once

#include "core/Kstrings.h"

class KAssemblyFile;

// Judges an image file by its size before it is read: a file larger than the machine can hold
// is refused with the message a run gives such an image (MessageRuntimeError), and the result is false.
// A file that cannot be measured is left to the reader.
bool AcceptImageFileSize(const UString &fileName);

// Runs the request's image: resets the cage, builds the machine state, loads the image (its
// checks come first), puts the result slot (int 0) and the empty argument string on the stack,
// opens the trace file "<directory><base name>.run.log" when the request asks for it, and runs
// the start-up stub until an ending instruction.
//
// Returns the start procedure's result (printed as MessageNormalExit) or -1 after an unhandled script
// exception, an invalid opcode or a failure (MessageRuntimeError for a run-time error such as a full
// stack, MessageVmInternalError "OpOffset=<offset>; <text>" for an internal error of the machine, also for
// a memory fault of the program). On every way out the trace is flushed and closed, the
// argument string is released and the machine state is deleted (which reports an overwritten
// stack guard with MessageStackCorrupted).
//
// An untraced run executes the code's translated form (Translator.h), a traced one the plain
// loop; both behave alike in everything a program or its user can observe.
int RunAssembly(KAssemblyFile &request);

// Whether untraced runs use the translated form (the default); the tests compare both ways.
void SetTranslatedRuns(bool translated);
