// KParseState: the parser's scratch of one compile, reached through the engine's `Parse`. The
// pipeline makes it for the compile and releases its parse objects when the compile ends; only the
// parser and the pipeline read it.
#pragma once

#include <memory>

#include "model/ParsedType.h"

class KScriptEngine;
class KScriptEnum;

// Told of an enum the moment the declaration parser has read its items. Pass 1 gives every enum its
// built-in comparisons, and pass 1 sits above the parser, so the pipeline installs pass 1's maker
// here and the parser calls it without knowing it.
using KEnumDeclaredHook = void (*)(KScriptEngine *engine, KScriptEnum *type);

class KParseState {
public:
    // Loop bodies around the statement being parsed (break and continue need one).
    int LoopDepth = 0;
    // The maker of an enum's built-in comparisons, installed by the pipeline; null makes none.
    KEnumDeclaredHook OnEnumDeclared = nullptr;

    // Reusable parse objects, owned for the time of a compile.
    std::unique_ptr<KScriptParsedType> ParsedType;
    std::unique_ptr<KScriptParsedType> ParsedType2;
    std::unique_ptr<KScriptParsedExp> ParsedExp;  // the expression of the statement being read

    // Frees the parse objects, the last expression first.
    void Release() noexcept {
        ParsedExp.reset();
        ParsedType2.reset();
        ParsedType.reset();
    }
};
