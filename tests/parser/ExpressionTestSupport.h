// Helpers of the expression parser tests: a parse of one text with its outcome as a short string.
#pragma once

#include <string>

#include "ParserTestSupport.h"
#include "model/ParsedType.h"
#include "parser/ExpressionParser.h"

class KScriptObjRoutine;

// The items of a sequence in a compact form: names as written, operations by their ids' names
// ("OpAdd"), "*<n>" for stars, "Int 5", "Double 2.5", "'c'" (the unit's number for a control unit),
// "\"text\"", "Bool 1", "Null", "This", the other markers by their kinds' names without "Item"
// ("ArgsEnd"), an argument-list begin or delimiter with its modifier's word or -1 for none
// ("MethodArgsBegin(ref)", "ArgsDelimiter(-1)"); separated by blanks.
std::string ItemsText(const KScriptParsedType &parsed);

// One expression read from a text, with its reader, engine and holder.
struct ExpressionParse {
    explicit ExpressionParse(std::u16string text, int objectsSize = 0);
    ~ExpressionParse();
    ExpressionParse(const ExpressionParse &) = delete;

    // Runs ParseExpression with the lexeme set `endSet` (and `secondSet`, -1 none). The outcome is
    // "<items> => <end word>" (the end word followed by the rest of the text in brackets when some
    // is left), or "<message> at <line>:<column>" for the first stored message: the message's name
    // ("MessageExpected(;)" with its one argument), or "E?" and its text when it is not one of the
    // table.
    std::string Run(int endSet = 2, int secondSet = -1, KScriptObj *parent = nullptr,
                    KScriptObjRoutine *routine = nullptr);

    TestReader reader;
    int objectsSize;
    KExpressionEngine engine{&objectsSize};
    KScriptParsedExp *expression = new KScriptParsedExp();
};

// Stored message `index` as "<message> at <line>:<column>" (the form of ExpressionParse::Run).
std::string StoredMessageOutcome(const KDiagnostics &messages, int index = 0);

// The outcome of reading `text` alone with end set 2.
std::string ParseText(const std::u16string &text, int endSet = 2);
