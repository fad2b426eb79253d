// The debug file (.vmdbg): the tag "<TOVIC.VM.DEBUG>" in UTF-16LE, the byte size of the point
// array, the debug points of the code part (32 bytes each, ascending), then the text records of
// the shared blob to the end of the file. Written only when the code has debug points.
#pragma once

#include <cstdint>

#include "codegen/code/Bytecode.h"

class KAssembly;
class KScriptEngine;
class KStream;

inline constexpr uint32_t kDebugTagSize = 32;

// Runs once after the image file: with `objectsListing` (the open objects listing, given with -WriteDisasm)
// appends the library and method lines to it, then writes the debug file when the code has debug points.
// MessageCannotCreateFile when a file cannot be created, MessageCannotWriteFile when a write falls short.
// `shared` is the record of the texts the debug points of `assembly`'s code refer to.
void WriteDebugFile(KScriptEngine *engine, const KAssembly &assembly, const KBytecode::KDebugPoints::KShared &shared,
                    KStream *objectsListing);
