// Pass 1 over declared sources: a compile whose step table holds the built-in classes, the
// declaration parser, the walk with CompleteClassPass and the release walk. The test's pass 1 step
// ends the compile with an internal error of its own once the walk is through, so the compile stops
// after pass 1 and the release walk frees whatever stays unresolved.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/ScriptEngine.h"
#include "driver/CompileSteps.h"

class Pass1Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles `source` as a.tovic after an empty framework: "(line, column): text" per message,
    // or "pass 1 done" when every class was walked.
    std::u16string Compile(const std::string &source);

    KCompileSteps steps;
    // Runs after a walk that completed every class, before the model is released.
    std::function<void(KScriptEngine &)> inspect;
    int savedLanguage = 0;
};
