// Process entry of the `tovic` command.
#include "driver/ProgramEntry.h"

int main(int argc, char **argv) { return ProcessExitCode(ProgramEntry(argc, argv)); }
