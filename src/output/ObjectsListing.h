// The objects listing (".objs.disasm", written with -WriteDisasm): the objects part of the image as
// a reader sees it, one line per prebuilt object, string literal object and native table record.
// It is opened right after pass 1 and filled by the steps that lay the objects out; the engine
// keeps it open until it goes, and a compile that fails removes it.
#pragma once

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
