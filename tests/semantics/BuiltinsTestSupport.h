// A fresh engine after the registration of the built-in classes, and short texts of what it made.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/IntrinsicId.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/CompletionState.h"
#include "support/CodegenEngine.h"
#include "support/UText.h"

// The built-in classes of one compile, made as pass 1 makes them, without a reader; the message
// language is restored when the test ends.
class BuiltinsTest : public ::testing::Test {
protected:
    BuiltinsTest();
    ~BuiltinsTest() override;

    // Registers the built-in classes with the messages in `language`.
    void Register(int language = 1);

    KScriptNamespace &Root() { return *engine.RootNamespace; }
    KScriptNamespace &Internal() { return *engine.InternalNamespace; }
    // The Root member found under `name`, or null.
    KScriptNamed *FindInRoot(const std::u16string &name);

    KDiagnostics messages;
    KCompletionState completion;
    KEngineWithCodegen engine;

private:
    int savedLanguage;
};

// The class of a parameter or result: its name, or "?" when it has none.
std::u16string ClassName(const KScriptObj *type);
// A routine as "name(parameter classes):result class", without the implicit result parameter;
// a procedure has no ":result".
std::u16string Signature(const KScriptObjRoutine &routine);
// A text as UTF-8, for the traces of failing cases.
std::string Utf8(const std::u16string &text);
// The signatures of the class's static routines, in list order.
std::vector<std::u16string> StaticSignatures(const KScriptClass &type);
