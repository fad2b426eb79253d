// Running a bytecode image named on the command line (or written by a compile with the run option).
#pragma once

#include "core/Kstrings.h"

class KAssemblyFile;

// Reads the whole image file named by the request into its image bytes. A file that cannot be
// opened, measured or read in full is reported with MessageFileNotFound and gives false.
bool ReadImageFile(KAssemblyFile &request);

// Reads and runs the request's image; native libraries come from the program file's directory.
// Prints the run time unless `showTime` is false. Returns the run's result, or -1 when the image
// cannot be read.
int RunImageRequest(KAssemblyFile &request, const UString &programPath, bool showTime);
