// Compiles through pass 1 with the compiler's own steps, then the steps of the RTTI pass, the
// link and the output files, on an image without routine code: the objects area is laid out as
// it stands and, when asked, a hand-made start-up stub and start procedure (which returns 7) take
// the place of pass 2. The model and the image are inspected after a chosen step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/CompileSteps.h"
#include "engine/ScriptEngine.h"
#include "parser/Sources.h"
#include "support/TempDirectory.h"

class OutputTest : public ::testing::Test {
protected:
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
    };
    // Runs the compile in the test's directory (a.tovic): the stored messages, one per line as
    // "text", or "" when there were none. `inspect` runs (when the steps get so far) on the engine.
    std::u16string Build(const KBuild &build, const std::function<void(KScriptEngine &)> &inspect = {});

    // A framework that gives ExceptionLibrary its string constructor.
    static const char *const FrameworkWithLibraryConstructor;

    static KScriptClass *Find(KScriptEngine &engine, const char16_t *name);
    // The class pointer of row i of a class, in the RTTI storage.
    static const uint8_t *Row(KScriptEngine &engine, const KScriptClass *type, int i = 0);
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
