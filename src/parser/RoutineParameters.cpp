// The parts of a routine that events, indexers and accessors share with methods: the formal
// parameter list and the body.
#include <memory>

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/ScriptNamed.h"
#include "model/Statements.h"
#include "parser/Lexemes.h"
#include "parser/ParserErrorTexts.h"
#include "parser/RoutineDeclaration.h"
#include "parser/StatementParser.h"

using namespace keyword_rows;
using namespace lexemes;

namespace {
using KLocalVar = KScriptLocalVars::KLocalVar;

// Appends a parameter without name or modifier that owns `type` from then on; returns its index.
int AppendParameter(KScriptLocalVars &parameters, std::unique_ptr<KScriptParsedType> type, KScriptObj *owner) {
    KScriptLocalVars::KLocalVars &list = parameters.Ensure();
    KLocalVar entry{EmptyLexeme, 0, type.get(), owner, new UString(), KScriptLocalVars::ModifierNone, -1};
    try {
        list.Add(entry);
    } catch (...) {
        delete entry.Name;
        throw;
    }
    type.release();  // released with the parameter list's owner, like every parameter type
    return list.Count() - 1;
}

// "ref" or "out" in front of a parameter's type: its row, or -1.
int ReadModifier(KCode &reader, bool operatorParameters) {
    int row = -1;
    if (reader.MatchKeyword(RowRef))
        row = RowRef;
    else if (reader.MatchKeyword(RowOut))
        row = RowOut;
    if (row != -1 && operatorParameters)
        reader.ReportErrorAtToken(FillText(InvalidOperatorParameterModifier, KeywordText(row)));
    return row;
}
}  // namespace

void ParseParameters(KScriptEngine *engine, KScriptObj *owner, KScriptLocalVars &parameters,
                     const KCode::KLexemeSet &closing, bool operatorParameters) {
    KCode &reader = *engine->Code;
    if (reader.MatchLexemeSet(closing, true, false, false) != nullptr) return;
    for (;;) {
        auto type = std::make_unique<KScriptParsedType>();
        KScriptParsedType &parsed = *type;
        const int index = AppendParameter(parameters, std::move(type), owner);
        parameters.At(index).Modifier = ReadModifier(reader, operatorParameters);
        reader.SkipBlanks();
        parsed.Begin = parsed.End = reader.Position;
        reader.ParseTypeName(parsed, true, true);
        reader.ReadIdentifier(true, false);
        const KScriptLexeme name = reader.LastToken;
        const char16_t *word = reader.MatchEitherLexemeSet(SetComma, closing, false, true, true);
        KLocalVar &parameter = parameters.At(index);
        *parameter.Name = LexemeText(name);
        parameter.Range = name;
        CheckDuplicateParameter(parameters, &parameter, reader.Diagnostics());
        if (word != Comma) return;
    }
}

void ParseRoutineBody(KScriptEngine *engine, KScriptObjRoutine *routine) {
    KCode &reader = *engine->Code;
    if (!reader.MatchLiteral(OpenBrace, true)) reader.ReportExpected(OpenBrace);
    if (routine->Body == nullptr)
        routine->Body = new KScriptObjBlock(reader.LastToken, routine, *routine);
    else
        static_cast<KScriptLexeme &>(*routine->Body) = reader.LastToken;
    ParseStatements(engine, routine->Body, routine->Body, routine, RowOpenBrace);
}
