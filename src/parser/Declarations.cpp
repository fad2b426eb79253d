// The namespace level of the declaration parser: namespaces, the headers of classes and structs
// (name, template parameters, parents), the merging of partial classes and the recursion that
// reads nested namespaces and classes.
#include "parser/Declarations.h"

#include <memory>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/DuplicateMembers.h"
#include "model/MemberListLimit.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "parser/Code.h"
#include "parser/DeclarationInternals.h"
#include "parser/Lexemes.h"
#include "parser/ParserErrorTexts.h"

using namespace declarations;
using namespace lexemes;

namespace {

void ParseNamespaceBody(KScriptEngine *engine, KScriptNamed *scope);

// namespace Name { ... }: a new namespace, or the one of that name reopened.
void DeclareNamespace(KScriptEngine *engine, KScriptNamed *scope) {
    KCode &reader = *engine->Code;
    reader.ReadIdentifier(true, false);
    KScriptLookup lookup;
    scope->FindName(reader.LastToken, lookup);
    KScriptNamed *space = nullptr;
    if (lookup.Kind == KindNone) {
        auto created = std::make_unique<KScriptNamespace>(reader.LastToken, scope, LexemeText(reader.LastToken));
        space = created.get();
        scope->AddChild(created.release());
    } else if (lookup.Kind == KindNamespace) {
        space = static_cast<KScriptNamed *>(lookup.Found);
    } else {
        ReportDuplicateMember(*scope, KindNamespace, lookup, reader.LastToken, reader.Diagnostics());
    }
    if (!reader.MatchLiteral(OpenBrace, true)) reader.ReportExpected(OpenBrace);
    ParseDeclarations(engine, space, -1, 0);
}

// Both declarations of one name get the text: first the earlier one, then the new name.
[[noreturn]] void ReportBothDeclarations(KCode &reader, const KScriptClass &existing, const UString &text) {
    reader.Diagnostics().StoreError(text, existing.Range());
    reader.Diagnostics().StoreError(text, reader.LastToken);
    KDiagnostics::ThrowParseError();
}

// A class found under the name may only be continued by another part of a partial class.
void CheckFurtherPart(KCode &reader, const KScriptClass &existing, bool isStruct, bool partial) {
    if (IsStruct(existing) != isStruct)
        ReportBothDeclarations(reader, existing, FillText(ClassAndStructSameName, existing.GetText()));
    if (!partial || (existing.Flags & KScriptClass::FlagPartial) == 0)
        ReportBothDeclarations(reader, existing,
                               FillText(PartialKeywordMissing, existing.GetText(), KeywordText(RowPartial)));
}

// A new class linked into its scope: a namespace's members, or an outer class's nested classes.
KScriptClass *CreateClass(KScriptNamed *scope, const KScriptLexeme &name, bool isStruct, bool generic, bool partial,
                          bool atNamespaceLevel, int access) {
    auto created = std::make_unique<KScriptClass>(name, scope, isStruct, generic);
    if (partial)
        created->Flags |= KScriptClass::FlagPartial;
    else
        created->Flags &= static_cast<unsigned char>(~KScriptClass::FlagPartial);
    KScriptClass *type = created.get();
    if (atNamespaceLevel) {
        scope->AddChild(created.release());
    } else {
        KScriptClass::KClassEnvelop envelope;
        envelope.Class = type;
        envelope.DeclaringClass = static_cast<KScriptClass *>(scope);
        envelope.Access = access;
        envelope.Flags = KScriptClass::EnvelopAccessible;
        envelope.DeclaringClass->Classes.Add(envelope);
        created.release();
    }
    return type;
}

// The template parameters after "<", up to and including ">".
void ReadTemplateParams(KCode &reader, KScriptClass *type) {
    for (;;) {
        reader.ReadIdentifier(true, false);
        for (const KScriptClass::KTemplateParam &earlier : type->TemplateParams)
            if (SameText(LexemeText(earlier.Name), LexemeText(reader.LastToken)))
                reader.ReportErrorAtToken(FillText(DuplicateGenericParameter, LexemeText(reader.LastToken)));
        KScriptClass::KTemplateParam parameter;
        parameter.Name = reader.LastToken;
        type->TemplateParams.Add(parameter);
        if (reader.MatchLexemeSet(SetCommaGreater, true, true, true) == Greater) return;
    }
}

// One parent type name, read into a new parsed type; `store` takes it with the range of its first
// name.
template <class Store> void ReadParentList(KCode &reader, Store store) {
    do {
        auto parent = std::make_unique<KScriptParsedType>();
        StartParsedType(parent, reader);
        reader.ParseTypeName(*parent, true, true);
        const KScriptLexeme first = KScriptParsedType::As<KScriptParsedType::KSeqItemName>(*parent->First()).Name;
        store(first, std::move(parent));
    } while (reader.MatchLexemeSet(SetCommaOpenBrace, true, true, true) != OpenBrace);
}

// The parents after the header: of a further part of a partial class into a new part record, else
// into the class's own parent records; without ":" the built-in object class.
void ReadParents(KScriptEngine *engine, KScriptClass *type, bool colon) {
    KCode &reader = *engine->Code;
    if (type->Rttis[0].Parent != nullptr) {
        KScriptClass::KPartial part;
        part.Position = reader.LastToken;
        type->Partials.Add(std::move(part));
        if (!colon) return;
        const int index = type->Partials.Count() - 1;
        ReadParentList(reader, [&](const KScriptLexeme &first, std::unique_ptr<KScriptParsedType> parent) {
            KScriptClass::KPartialAncestor ancestor;
            ancestor.Position = first;
            ancestor.Parent = parent.get();
            type->Partials[index].Ancestors.Add(ancestor);
            parent.release();
        });
    } else if (colon) {
        bool firstParent = true;
        ReadParentList(reader, [&](const KScriptLexeme &first, std::unique_ptr<KScriptParsedType> parent) {
            if (!firstParent) {
                CheckMemberListRoom(*type, type->Rttis.Count(), 1, first, reader.Diagnostics());
                type->Rttis.Add(KScriptClass::KRtti());
            }
            firstParent = false;
            KScriptClass::KRtti &row = type->Rttis.Last();
            row.Position = first;
            row.Parent = parent.release();
        });
    } else {
        type->Rttis[0].Parent = engine->ClassObject;
    }
}

// A class or struct declaration after its first keyword, up to and including the "{" of its body;
// returns the class (new, or the partial class it continues).
KScriptClass *DeclareClassHeader(KScriptEngine *engine, KScriptNamed *scope, int row, int access,
                                 bool atNamespaceLevel) {
    KCode &reader = *engine->Code;
    const bool partial = row == RowPartial;
    bool isStruct = row == RowStruct;
    if (partial && !reader.MatchKeyword(RowClass)) {
        if (!reader.MatchKeyword(RowStruct))
            reader.ReportError(
                InternationalMessage(MessageKeywordsExpected, KeywordText(RowClass), KeywordText(RowStruct)));
        isStruct = true;
    }
    reader.ReadIdentifier(true, false);
    const KScriptLexeme name = reader.LastToken;
    KScriptLookup lookup;
    scope->FindName(name, lookup);
    const bool generic = reader.MatchLiteral(Less, false);

    KScriptClass *type = nullptr;
    if (lookup.Kind == KindNone) {
        type = CreateClass(scope, name, isStruct, generic, partial, atNamespaceLevel, access);
    } else {
        if (lookup.Kind == KindClass)
            type = static_cast<KScriptClass *>(lookup.Found);
        else if (lookup.Kind == KindNestedClass)
            type = static_cast<KScriptClass::KClassEnvelop *>(lookup.Found)->Class;
        else
            ReportDuplicateMember(*scope, KindClass, lookup, reader.LastToken, reader.Diagnostics());
        CheckFurtherPart(reader, *type, isStruct, partial);
    }
    if (generic) {
        if (partial) reader.ReportErrorAtToken(UString(PartialClassGeneric));
        ReadTemplateParams(reader, type);
    }
    const bool colon = reader.MatchLexemeSet(SetColonOpenBrace, true, false, true) == Colon;
    ReadParents(engine, type, colon);
    return type;
}

void DeclareClass(KScriptEngine *engine, KScriptNamed *scope, int row, int access, bool atNamespaceLevel) {
    ParseClassBody(engine, DeclareClassHeader(engine, scope, row, access, atNamespaceLevel));
}

// An enum or an event at namespace level: its slot stands in the members before it is read.
template <class Parse> void DeclareInNamespace(KScriptNamed *scope, Parse parse) {
    auto &members = static_cast<KScriptNamespace *>(scope)->Members;
    members.Add(nullptr);
    parse(members.Last());
}

void ParseNamespaceBody(KScriptEngine *engine, KScriptNamed *scope) {
    KCode &reader = *engine->Code;
    for (;;) {
        const int row = reader.FindReservedKeyword();
        switch (row) {
        case RowNamespace:
            DeclareNamespace(engine, scope);
            break;
        case RowClass:
        case RowPartial:
        case RowStruct:
            DeclareClass(engine, scope, row, 0, true);
            break;
        case RowCloseBrace:
            if (scope == engine->RootNamespace.get())
                reader.ReportErrorAtToken(InternationalMessage(MessageUnexpectedCloseBrace));
            return;
        case RowEnum:
            DeclareInNamespace(scope, [&](KScriptNamed *&slot) { ParseEnum(engine, slot, scope); });
            break;
        case RowEvent:
            DeclareInNamespace(scope, [&](KScriptNamed *&slot) { ParseEvent(engine, slot, scope); });
            break;
        case -1:
            if (reader.AtEnd()) return;
            reader.ReportError(InternationalMessage(MessageKeywordExpected));
        default:
            reader.ReportErrorAtToken(InternationalMessage(MessageInvalidKeywordPlace));
        }
    }
}
}  // namespace

namespace declarations {

KScriptParsedType &StartParsedType(std::unique_ptr<KScriptParsedType> &holder, KCode &reader) {
    if (holder == nullptr) holder = std::make_unique<KScriptParsedType>();
    holder->Clear();
    reader.SkipBlanks();
    holder->Begin = reader.Position;
    holder->End = reader.Position;
    return *holder;
}

std::unique_ptr<KScriptParsedType> CopyParsedType(const KScriptParsedType &type) {
    auto copy = std::make_unique<KScriptParsedType>(type.Range());
    copy->ObjectKind = type.ObjectKind;
    copy->Assign(type);
    return copy;
}

int RecordAccess(int access) noexcept { return access != 0 ? access : KScriptClass::AccessPrivate; }

bool IsStruct(const KScriptClass &type) noexcept { return (type.Flags & KScriptClass::FlagValueType) != 0; }

}  // namespace declarations

void ParseDeclarations(KScriptEngine *engine, KScriptNamed *scope, int row, int access) {
    KCode::KNestingLevel level(*engine->Code);
    if (row == -1)
        ParseNamespaceBody(engine, scope);
    else
        DeclareClass(engine, scope, row, access, false);
}
