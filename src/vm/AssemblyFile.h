// The run request: which image to run, from where, and whether to trace it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Kstrings.h"

class KAssemblyFile {
public:
    UString FileName;                // path of the .vm file; the trace file's name derives from it
    UString Directory;               // the program file's directory, with its last separator
    std::vector<uint8_t> FileImage;  // the whole file as read
    bool Trace = false;              // write the instruction trace

    // The image block in the cage, set by LoadImage; it lasts until the cage is reset.
    uint32_t Image = 0;
    uint32_t ImageSize = 0;

    bool IsLoaded() const { return Image != 0; }
    // Host address of the loaded image.
    uint8_t *ImageHost() const;
};
