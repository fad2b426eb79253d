// The image file: the static pool (zeros), the RTTI part, the objects area, the code and the
// 76-byte footer that tells the machine where everything is.
#pragma once

#include <cstdint>

#include "vm/ImageFormat.h"

class KAssembly;
class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// The constructor of `type` that the machine enters: with no explicit parameter when `parameter`
// is null, else with exactly one explicit parameter, of class `parameter`. None reports
// MissingConstructor as a compile error without position.
KScriptObjRoutine *FindConstructor(KScriptEngine *engine, KScriptClass *type, KScriptClass *parameter);

// The footer of the linked image in memory. Every raised class must have its constructor (else
// the error of FindConstructor) and the entry routine assembly appended after it (else an internal
// error).
KImageFooter BuildImageFooter(KScriptEngine *engine, const KAssembly &assembly);

// Where the code part starts in the image (the footer's code offset): the sizes of the static
// pool, the RTTI part and the objects area, summed in 64 bits; a missing RTTI part counts as empty.
uint64_t CodePartOffset(const KScriptEngine &engine, const KAssembly &assembly);

// The image's size in bytes, footer included, in 64 bits.
uint64_t AssemblyImageSize(const KScriptEngine &engine, const KAssembly &assembly);

// Writes the .vm file, replacing an old one. An image the machine would refuse (larger than it can hold, or a
// raised exception object larger than it accepts) is not written: MessageCannotWriteFile. A file that cannot
// be created: MessageCannotCreateFile; a write that falls short: MessageCannotWriteFile, and the partial file
// is removed.
void WriteAssemblyImage(KScriptEngine *engine, const KAssembly &assembly);
