// The process entry: prepares the messages and their language, decodes the arguments, runs the
// command line and reports an exception that escapes it.
#pragma once

// Returns the command's result (-1 after a failure).
int ProgramEntry(int argc, char **argv);

// The process keeps the low 8 bits of a result: -1 becomes 255.
inline int ProcessExitCode(int result) { return result & 0xFF; }
