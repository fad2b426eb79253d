// The listings a compile writes with -WriteDisasm: the code listing (part sizes, then every
// instruction, with the source line and step names at each debug point), the RTTI listing (one line
// per row in row order) and the library and method lines of the objects listing. UTF-16LE text,
// CR LF after every line; every write is checked.
#pragma once

#include <cstdint>

#include "codegen/code/Bytecode.h"
#include "core/Kfiles.h"
#include "core/Klist.h"
#include "core/Kstrings.h"
#include "model/ScriptClass.h"

class KAssembly;
class KScriptEngine;
class KSources;

// Decimal texts of a signed and an unsigned 32-bit value.
UString SignedText(int32_t value);
UString UnsignedText(uint32_t value);

// The lines of one code buffer, up to its tail padding: before each instruction that a debug point
// marks, the point's source line ("file (line, column): text") and its step names. False as soon as
// a line cannot be written.
bool WriteDisasmListing(const KBytecode &code, const KSources &sources, const KBytecode::KDebugPoints::KShared &shared,
                        KStream &stream);

// The code listing, written whole into a new file; MessageCannotCreateFile when it cannot be created,
// MessageCannotWriteFile when a line cannot be written.
void WriteAssemblyListing(KScriptEngine *engine, const KAssembly &assembly,
                          const KBytecode::KDebugPoints::KShared &shared);

// The RTTI listing over `rows`, the rows class completion laid out, which must be sorted by row
// position: the header and one line per row. MessageCannotCreateFile and MessageCannotWriteFile as
// for the code listing.
void WriteRttiListing(KScriptEngine *engine, const KAssembly &assembly, const KList<KScriptClass::KRtti *, int> &rows);

// The lines of the objects listing for the native library table and method table, read back from
// the linked objects area. False as soon as a line cannot be written.
bool WriteObjectsListingTables(const KScriptEngine &engine, const KAssembly &assembly, KStream &stream);
