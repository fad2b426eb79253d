// The objects listing (".objs.disasm", written with -WriteDisasm): the objects part of the image as
// a reader sees it, one line per prebuilt object, string literal object and native table record.
// It is opened right after pass 1 and filled by the steps that lay the objects out; the output
// state keeps it open until it goes, and a compile that fails removes it.
#pragma once

#include <cstdint>

#include "core/Kfiles.h"
#include "core/Kstrings.h"

class KScriptEngine;

class KDebugObjsLog : public KStreamFile {
public:
    // Creates the engine's objects listing, replacing an old file of that name. A file that cannot
    // be created is a compile error: MessageCannotCreateFile with the name.
    void Open(KScriptEngine *engine);
    // Writes one line; a line not written in full is a compile error: MessageCannotWriteFile with the name.
    void WriteListingLine(KScriptEngine *engine, const UString &text);
};

// The listing's first lines, once the objects area is laid out: the heading of the image part, then
// ":offset  offset-ObjsSize  ClassName" for each prebuilt exception object. The listing must be open.
void ListPrebuiltObjects(KScriptEngine &engine);

// The line of a string literal object that code generation has just placed with its count word at
// `h`: ":h (+4)s-ObjsSize  "text"", both offsets in the objects area (s = h + 4). With -WriteDisasm
// the pipeline installs it as code generation's string object hook, so the lines keep the order in which
// pass 2 places the objects.
void ListStringObject(KScriptEngine &engine, int32_t h, const UString &text);
