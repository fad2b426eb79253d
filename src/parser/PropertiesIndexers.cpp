// Properties and indexers: the record, and its read and write accessors with their bodies. The
// accessors are routines held only by their record: they enter none of the class's routine lists.
#include <memory>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/DuplicateMembers.h"
#include "model/ParameterCopy.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "parser/Code.h"
#include "parser/DeclarationInternals.h"
#include "parser/Lexemes.h"
#include "parser/ParseState.h"
#include "parser/ParserErrorTexts.h"
#include "parser/RoutineDeclaration.h"

using namespace declarations;
using namespace lexemes;

namespace {
using Routine = KScriptObjRoutine;
using KLocalVar = KScriptLocalVars::KLocalVar;

// A new accessor named by the accessor word just read; the read accessor returns a copy of `type`.
Routine *NewAccessor(KScriptEngine *engine, int kind, KScriptClass *owner, const KScriptParsedType *type) {
    std::unique_ptr<KScriptParsedType> result;
    if (type != nullptr) result = CopyParsedType(*type);
    Routine *accessor = NewRoutine(engine, engine->Code->LastToken, kind, owner, result.get());
    result.release();
    return accessor;
}

// The implicit parameter of a write accessor, after all others: "value" in either message language.
void AddValueParameter(Routine &accessor, const KScriptParsedType &type) {
    std::unique_ptr<KScriptParsedType> copy = CopyParsedType(type);
    auto name = std::make_unique<UString>(GetKeywordText(RowValue, LanguageEnglish));
    accessor.Ensure().Add(
        KLocalVar{EmptyLexeme, 0, copy.get(), &accessor, name.get(), KScriptLocalVars::ModifierNone, -1});
    copy.release();
    name.release();
}

// Copies of the indexer's declared parameters, each owned by the accessor, after its own ones.
void AppendParameterCopies(Routine &accessor, const KScriptLocalVars &parameters) {
    for (int i = 0; i < parameters.Count(); ++i) {
        KLocalVar copy = CopyParameter(parameters.At(i));
        copy.Owner = &accessor;
        accessor.Ensure().Add(copy);
    }
}

// "{", an optional read accessor, an optional write accessor, "}". `make` makes an accessor (true
// for the read one) and records it; `missing` is the text for a body without either.
template <class Make> void ReadAccessors(KScriptEngine *engine, Make make, const char16_t *missing) {
    KCode &reader = *engine->Code;
    if (!reader.MatchLiteral(OpenBrace, true)) reader.ReportExpected(OpenBrace);
    bool any = false;
    if (reader.MatchKeyword(RowRead)) {
        ParseRoutineBody(engine, make(true));
        any = true;
    }
    if (reader.MatchKeyword(RowWrite)) {
        ParseRoutineBody(engine, make(false));
        any = true;
    }
    if (!any) reader.ReportErrorAtToken(UString(missing));
    if (!reader.MatchLiteral(CloseBrace, true)) reader.ReportExpected(CloseBrace);
}
}  // namespace

namespace declarations {

void ParseProperty(KScriptEngine *engine, KScriptClass *owner, int access, int modifier) {
    KCode &reader = *engine->Code;
    if (modifier != ModifierNone && modifier != RowStatic)
        reader.ReportErrorAtToken(FillText(InvalidPropertyModifier, KeywordText(modifier)));
    CheckDuplicateMember(*owner, KindProperty, reader.LastToken, reader.Diagnostics());
    const bool isStatic = modifier == RowStatic;
    KScriptClass::KProperty property;
    property.Declaration->Position = reader.LastToken;
    property.Declaration->Type = engine->Parse->ParsedType.get();
    property.Declaration->DeclaringClass = owner;
    property.Declaration->NameOwner = owner;
    auto name = std::make_unique<UString>(LexemeText(reader.LastToken));
    property.Declaration->Name = name.get();
    property.Access = RecordAccess(access);
    property.Flags = KScriptClass::PropertyAccessible | (isStatic ? KScriptClass::PropertyStatic : 0);
    owner->Properties.Add(property);
    name.release();
    const KScriptParsedType *type = engine->Parse->ParsedType.release();

    const int index = owner->Properties.Count() - 1;
    const int kind = isStatic ? Routine::DeclareStatic : Routine::DeclarePlain;
    ReadAccessors(
        engine,
        [&](bool read) {
            KScriptClass::KProperty &record = owner->Properties[index];
            if (read) return record.Declaration->Read = NewAccessor(engine, kind, owner, type);
            record.Declaration->Write = NewAccessor(engine, kind, owner, nullptr);
            AddValueParameter(*record.Declaration->Write, *type);
            return record.Declaration->Write;
        },
        PropertyAccessorsExpected);
}

void ParseIndexer(KScriptEngine *engine, KScriptClass *owner, int access, const KScriptLexeme *explicitWord) {
    KCode &reader = *engine->Code;
    if (explicitWord != nullptr)
        reader.Diagnostics().ReportErrorAt(FillText(IndexerWithModifier, KeywordText(RowExplicit)), *explicitWord);
    KScriptClass::KIndexer indexer;
    indexer.Position = reader.LastToken;
    indexer.ValueType = engine->Parse->ParsedType.get();
    indexer.DeclaringClass = owner;
    indexer.Access = RecordAccess(access);
    indexer.Flags = KScriptClass::PropertyAccessible;
    owner->Indexers.Add(indexer);
    const KScriptParsedType *type = engine->Parse->ParsedType.release();

    KScriptObjRoutineParametersAuto parameters;  // the declared parameters, copied into each accessor
    ParseParameters(engine, nullptr, parameters, SetCloseBracket, true);
    if (parameters.Count() == 0) reader.ReportErrorAtToken(UString(IndexerArgumentsExpected));

    const int index = owner->Indexers.Count() - 1;
    ReadAccessors(
        engine,
        [&](bool read) {
            KScriptClass::KIndexer &record = owner->Indexers[index];
            Routine *&accessor = read ? record.Read : record.Write;
            accessor = NewAccessor(engine, Routine::DeclareIndexerAccessor, owner, read ? type : nullptr);
            AppendParameterCopies(*accessor, parameters);
            if (!read) AddValueParameter(*accessor, *type);
            return accessor;
        },
        IndexerAccessorsExpected);
}

}  // namespace declarations
