// Helpers of the routine and statement parser tests: an engine over one text with a root namespace,
// an object class and a class "K" of its own, and the statement tree of a body as a short text.
#pragma once

#include <list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"
#include "base/ScriptEngine.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/Statements.h"
#include "parser/ParseState.h"
#include "semantics/CompletionState.h"

// The tree of a statement in a compact form: a block "{a; b}", "if(c) s elif(c) s else s",
// "for(i;c;s) body", "return(items)", "return", "break", "continue", "throw(items)", "throw",
// "try{...} exception{...} exception(K e){...} finally{...}", an expression by its items (ItemsText),
// "-" for a missing statement.
std::string StatementText(const KScriptObj *statement);

class RoutineParseTest : public ::testing::Test {
protected:
    RoutineParseTest();
    ~RoutineParseTest() override;

    // Points the reader at `text` (kept with the test) and forgets earlier messages.
    KCode &Read(const std::u16string &text);
    // The first stored message as StoredMessageOutcome gives it.
    std::string Error(int index = 0) const { return StoredMessageOutcome(messages, index); }

    // Reads `text`, a body from its "{", as the body of a static function (or procedure) of K named
    // "Run". The tree of the body, or the first error.
    std::string Body(const std::u16string &text, bool function = true);

    KDiagnostics messages;
    KCode code{messages};
    KParseState parse;
    KCompletionState completion;
    KScriptEngine engine;
    KScriptClass *object = nullptr;        // the engine's object class
    KScriptClass *k = nullptr;             // a class of the root namespace
    KScriptObjRoutine *routine = nullptr;  // the routine of the last Body, filed in K

private:
    std::list<std::u16string> texts;  // every text read: the model's ranges point into them
};

// Routine declarations as the class body hands them over: an optional result type (read into the
// parse state's ParsedType), the name (an operator's symbol for DeclareOperator, nothing for a cast), the "(",
// then DeclareRoutine with the rest of the text.
class RoutineDeclarationTest : public RoutineParseTest {
protected:
    struct Header {
        int kind = -1;
        int access = 0;
        bool result = false;
        int operatorId = 38;
        KScriptClass *owner = nullptr;  // K when null
    };
    // "" or the first error; the entry made is kept in `entry`.
    std::string Declare(const std::u16string &text, Header header);
    std::string Declare(const std::u16string &text, int kind = -1) { return Declare(text, Header{kind}); }

    KScriptClass::KRoutineEnvelop *entry = nullptr;
};
