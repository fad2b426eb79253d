// Compiles through the objects area, the start-up stub and pass 2 with the compiler's own steps,
// except that pass 2 by default hands initialisers and routines to a recorder instead of the expression
// compiler and routine assembly. A hook may change the model between pass 1 and pass 2; another
// inspects the engine once pass 2 is through, before the model is released.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ScriptEngine.h"
#include "driver/CompileSteps.h"
#include "parser/Sources.h"
#include "semantics/ClassWalker.h"
#include "support/TempDirectory.h"

// The default pass-2 walk of Pass2Test: every class through VisitParentsFirst and AssembleClass
// with the recorder's steps.
void RecordingPass(KScriptEngine *engine, KScriptClass *type);

class Pass2Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles `source` as a.tovic after the framework text with the option flags of KSources:
    // "(line, column): text" per stored message ("[Info] " before a note), or "pass 2 done".
    std::u16string Compile(const std::string &source, unsigned char options = 0);
    // The source of a class holding a valid start procedure.
    // The framework source that the command reads first.
    static std::string RealFramework();
    static std::string StartClass() { return "class Program { public static int Startup(string a) { return (0); } }\n"; }

    KCompileSteps steps;
    std::string framework;
    // The members pass 2 reached, in order, for the classes of a.tovic only: "init K.x" (an
    // initialiser that the class owns), "init K.x shared" (an instance's), "K.f" (a routine of K),
    // "K.Size.read" and "K[].write" (accessors).
    std::vector<std::u16string> recorded;
    std::function<void(KScriptEngine &)> beforePass2;
    std::function<void(KScriptEngine &)> inspect;
    // The pass-2 walk; by default AssembleClassPass with the recorder's steps.
    ClassPassCallback pass = nullptr;
    KTempDirectory *directory = nullptr;  // of the compile under way
    int savedLanguage = 0;
};
