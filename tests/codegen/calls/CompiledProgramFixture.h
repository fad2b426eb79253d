// Code generation over a small program that went through pass 1: classes by name (the built-in
// ones too), argument works holding one operand of a given class, and name ranges for messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CodegenTestSupport.h"
#include "codegen/code/WorksPool.h"
#include "model/ScriptLookup.h"

class CompiledProgramTest : public CompiledClassesTest {
protected:
    // The class named `name` in Root ("int", "double", "string", "bool", "null" and "object" for the
    // built-in ones; a trailing "*" for its pointer class).
    static KScriptClass *ClassNamed(KScriptEngine &engine, const std::u16string &name);
    // A range over `text` at line 9, column `column`; the text must outlive its use.
    static KScriptLexeme RangeAt(const char16_t *text, int column = 1);
    // A pooled work whose only operand is a value of `type`, passed with `modifier`.
    static KBuildParsingWork *ArgumentWork(KScriptEngine &engine, KScriptClass *type, int modifier = -1);
    // A pooled calling work with one argument work per class name ("ref T" and "out T" for modifiers).
    static KBuildParsingWork *CallingWork(KScriptEngine &engine, const std::vector<std::u16string> &arguments);
};
