// Compiles with the compiler's own steps up to the objects area, then, in place of the start-up
// stub and pass 2, no code or (when asked) a hand-made start-up stub and start procedure (which
// returns 7), then the compiler's own steps of the RTTI pass, the link and the output files. The model and the image are inspected after a chosen step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "driver/CompileSteps.h"
#include "model/ScriptClass.h"
#include "parser/Sources.h"
#include "support/TempDirectory.h"
#include "vm/Opcodes.h"

class OutputTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    struct KBuild {
        std::string Source;
        std::string Framework;  // the framework source (empty by default)
        unsigned char Options = 0;
        KCompileStep Last = KCompileStep::WriteDebug;  // `inspect` runs after this step ...
        bool Stop = true;                              // ... and the compile stops there
        bool WithCode = false;
        bool WithDebugPoint = false;  // with code: a step-name point at the stub's first instruction
        std::function<void(KScriptEngine &)> Prepare;  // in place of pass 2 (code positions)
        // With code: the start procedure's body, which stores the result and leaves the stack as
        // it found it (by default the result 7).
        std::function<void(KScriptEngine &, KBytecode &)> Body;
        // Runs on the engine once the compile has ended, successful or not.
        std::function<void(KScriptEngine &)> AfterCompile;
    };
    // Runs the compile in the test's directory (a.tovic): the stored messages, one per line as
    // "text", or "" when there were none. `inspect` runs (when the steps get so far) on the engine.
    std::u16string Build(const KBuild &build, const std::function<void(KScriptEngine &)> &inspect = {});

    // Compiles `source` without code and runs `inspect` once the RTTI post-link is applied;
    // `prepare` runs in place of pass 2. Expects no message.
    void AfterRttiLinks(const std::string &source, const std::function<void(KScriptEngine &)> &inspect,
                        const std::function<void(KScriptEngine &)> &prepare = {});

    // A framework that gives ExceptionLibrary its string constructor.
    static const char *const FrameworkWithLibraryConstructor;

    // Appends an instruction with its 32-bit operands from byte 4 on; its position.
    static int32_t Emit(KBytecode &code, KVMOp op, std::initializer_list<int32_t> operands = {});
    // The same for an instruction whose operand at byte 4 names a row (post-link list 1), with
    // further operands after it.
    static int32_t EmitNaming(KScriptEngine &engine, KBytecode &code, KVMOp op, const KScriptClass::KRtti &row,
                              std::initializer_list<int32_t> more = {});
    // Stores the value on top into the start procedure's result and removes it.
    static void EmitStoreResult(KBytecode &code);

    static KScriptClass *Find(KScriptEngine &engine, const char16_t *name);
    // The class pointer of row i of a class, in the RTTI storage.
    static const uint8_t *Row(KScriptEngine &engine, const KScriptClass *type, int i = 0);
    // Runs the image a.vm of the test's directory in a fresh cage: the run's result; what it
    // printed goes to `output`.
    int RunWrittenImage(std::string &output) const;
    // The bytes of a file of the test's directory.
    std::vector<uint8_t> FileBytes(const std::string &name) const;
    bool Exists(const std::string &name) const;

    // The test's directory, a new one on request.
    KTempDirectory &Dir() const { return *directory; }
    void FreshDirectory() { directory = std::make_unique<KTempDirectory>(); }

    std::unique_ptr<KTempDirectory> directory = std::make_unique<KTempDirectory>();
    int savedLanguage = 1;
    bool inspected = false;
};
