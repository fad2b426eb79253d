// A model built by hand on top of the built-in classes, the way the declaration parser leaves it:
// namespaces, classes and structs with parsed parent names, enums and events. Every parsed name is
// read from a text of its own whose source index tells the messages placed on it apart.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>

#include "BuiltinsTestSupport.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/ScriptEnum.h"
#include "model/ScriptEvent.h"
#include "model/ScriptLookup.h"
#include "parser/Code.h"
#include "semantics/ClassCompletion.h"

class CompletionTest : public BuiltinsTest {
protected:
    CompletionTest();
    // Frees the parsed names a failed completion left behind, as the release walk does.
    ~CompletionTest() override;

    // A range over a copy of `text` that lives as long as the test; source index `source`.
    KScriptLexeme Range(const std::u16string &text, int source = 0);
    // A type name read from its own text with source index `source`.
    KScriptParsedType *Parse(const std::u16string &text, int source = 0);

    KScriptNamespace *Namespace(const std::u16string &name, KScriptNamespace *scope = nullptr);
    // A class or struct in a namespace (Root when none) or nested in a class, whose parent is the
    // root object class unless parents are set.
    KScriptClass *Class(const std::u16string &name, KScriptNamed *scope = nullptr, bool isStruct = false);
    KScriptClass *Struct(const std::u16string &name, KScriptNamed *scope = nullptr) { return Class(name, scope, true); }
    KScriptEnum *Enum(const std::u16string &name, KScriptNamed *scope = nullptr);
    KScriptEvent *Event(const std::u16string &name, KScriptClass *owner);
    // A routine of declaration kind `kind` named `name`, filed public in the routines or, when
    // static, in the static routines of its owner.
    KScriptObjRoutine *Routine(KScriptClass *owner, int kind, const std::u16string &name,
                               KScriptObj *resultType = nullptr);
    // The parent names of the class, one parent record each; the i-th is read with source index
    // `firstSource` + i.
    void Parents(KScriptClass *type, std::initializer_list<std::u16string> names, int firstSource = 1);
    // A further part of a partial class at `position`, naming `names` (source indexes from `firstSource`).
    void Part(KScriptClass *type, const KScriptLexeme &position, std::initializer_list<std::u16string> names,
              int firstSource);

    // Runs `action`, which must end the compile with a parse error; the stored messages as
    // "text@source" lines ("info: " before an info).
    std::u16string Failure(const std::function<void()> &action);
    // Pass 1 over Root: ForEachClass with CompleteClassPass.
    void Pass1();

    KClassesChain chain;
    // Reads the parsed names as the parser reads them, and lends the engine a reader for the tests
    // that declare a routine with the parser.
    KCode code{messages};

private:
    std::deque<std::u16string> texts;
};

// The number of static routines of the class named `sign` (an operator's symbol) that it declares itself.
int OwnOperatorCount(const KScriptClass &type, const std::u16string &sign);
