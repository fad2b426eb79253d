// Support of the code generators' tests: classes made by pass 1 over declared sources, and code
// buffers as hex text.
#pragma once

#include <functional>
#include <string>

#include "Pass1TestSupport.h"
#include "codegen/expressions/Bytecode.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"

// The bytes of code[from, to) as upper-case hex without separators (`to` -1: the end).
std::string Hex(const KBytecode &code, int32_t from = 0, int32_t to = -1);
// An expected hex text with its blanks (which group it for the reader) taken out.
std::string Squeeze(const std::string &text);

// A 32-bit operand as the code holds it: 8 hex digits, low byte first.
std::string Word(int32_t value);

// The class named `name` in the root namespace; fails the test when there is none.
KScriptClass *FindClass(KScriptEngine &engine, const std::u16string &name);
// The routine named `name` that `type` declares (routines, then static routines); fails the test
// when there is none.
KScriptObjRoutine *FindRoutine(KScriptClass *type, const std::u16string &name);
// The field named `name` of `type`.
const KScriptClass::KField &FindField(KScriptClass *type, const std::u16string &name);

// Pass 1 over a source, then checks on the completed classes while the compile still holds them.
class CompiledClassesTest : public Pass1Test {
protected:
    // Compiles `source` (which must pass pass 1) and runs `check` on the completed model.
    void WithClasses(const std::string &source, const std::function<void(KScriptEngine &)> &check);
};
