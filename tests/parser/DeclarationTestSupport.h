// A compile's program model for the declaration parser tests: an engine with the built-in classes,
// its reader over one text after another (as over the sources of one compile), and short texts of
// outcomes and parsed items.
#pragma once

#include <list>
#include <span>
#include <string>

#include "ParserTestSupport.h"
#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "model/LocalVars.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "parser/Code.h"
#include "parser/ParseState.h"
#include "semantics/CompletionState.h"

struct DeclarationModel {
    // The built-in classes registered with messages in `language`, which stays until the model goes.
    explicit DeclarationModel(int language = 1);
    ~DeclarationModel();
    DeclarationModel(const DeclarationModel &) = delete;

    // Runs ParseDeclarations on Root over `text` as the next source: "ok", or the first stored
    // message as "<text> @<line>:<column>".
    std::string Parse(const std::u16string &text);
    // Stored message n as "<text> @<line>:<column>", "-" when there is none.
    std::string Message(int n) const;

    // The entity at a dotted path of names from Root (namespace members, then nested classes), or
    // null; the last entity of that name in its scope.
    KScriptNamed *Find(const std::string &path);
    KScriptClass *Class(const std::string &path) { return dynamic_cast<KScriptClass *>(Find(path)); }
    KScriptNamespace &Root() { return *engine.RootNamespace; }

    KDiagnostics messages;
    KCode code{messages};
    KParseState parse;
    KCompletionState completion;
    KScriptEngine engine;

    std::list<std::u16string> texts;  // every source read, alive as long as the model
    int savedLanguage;
};

// The outcome of parsing `text` alone in a new model.
std::string ParseAlone(const std::u16string &text, int language = 1);

// The text of a parsed type (KScriptParsedType::GetText) as UTF-8; "null" for none.
std::string TypeText(const KScriptObj *type);
// "<line>:<column>" of a range's begin.
std::string At(const KScriptLexeme &range);

// One source parsed alone and its outcome (see DeclarationModel::Parse).
struct DeclarationCase {
    const char *name;
    std::u16string text;
    std::string outcome;
};
// Parses every case alone and compares its outcome, tracing the case's name.
void ExpectOutcomes(std::span<const DeclarationCase> cases);

// The names of a parameter list, separated by blanks.
std::string ParameterNames(const KScriptLocalVars &parameters);
