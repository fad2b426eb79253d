// Support of the code generators' tests: classes made by pass 1 over declared sources, and code
// buffers as hex text.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "Pass1TestSupport.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/code/WorksPool.h"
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

// Runs `emit`, which must report a compile error, and gives the error's text; the message is
// forgotten again, so that the compile around it still passes.
std::u16string ReportedError(KScriptEngine &engine, const std::function<void()> &emit);

// A route record as "position:kind": +n / -n for a delta, R+n / R-n for a route, M for a mark.
std::string RouteRecordText(const KRtStackWindItem &record);

// A work taken from code generation's pool with operand records made by hand, each over code of its
// own appended to the work's code; every work goes back to the pool at the end.
class KHandOperands {
public:
    using KOperand = KBuildParsingWork::KEmulatorItem;

    explicit KHandOperands(KScriptEngine &engine);
    ~KHandOperands();
    KHandOperands(const KHandOperands &) = delete;
    KHandOperands &operator=(const KHandOperands &) = delete;

    // Appends `code` and pushes an operand of `kind` and `type` over it: StartPosition before it,
    // CodePosition after it, AccessPosition after its first `access` instructions (-1: none).
    KOperand &Push(int kind, KScriptClass *type, std::initializer_list<KInstruction> code = {}, int access = -1);
    // The slot of the top operand.
    int Top() const { return work->Operands.Count() - 1; }
    KOperand &At(int slot) { return work->Operands[slot]; }

    // The code from `from` on as hex.
    std::string Code(int32_t from = 0) const { return Hex(*work->Code, from); }
    // The route records as "position:kind" words: +n / -n for a delta, R+n / R-n for a route, M for a
    // mark.
    std::string Routes() const;

    KScriptEngine &engine;
    KBuildParsingWork *work;
};

// Pass 1 over a source, then checks on the completed classes while the compile still holds them.
class CompiledClassesTest : public Pass1Test {
protected:
    // Compiles `source` (which must pass pass 1) and runs `check` on the completed model.
    void WithClasses(const std::string &source, const std::function<void(KScriptEngine &)> &check);
};
