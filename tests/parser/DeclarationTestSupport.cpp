/*
 * Sets up an engine with its root namespaces, operators and built-in classes, reads declaration
 * texts into it one after another, and turns results and diagnostics into short strings. Parsed
 * types pile up in the one model, so a later text can use those of an earlier one. The message
 * language is global: the constructor changes it and the destructor puts it back, so models that
 * overlap must end in reverse order.
 */
#include "DeclarationTestSupport.h"

#include <gtest/gtest.h>

#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "model/ScriptEvent.h"
#include "model/ScriptLookup.h"
#include "parser/Declarations.h"
#include "parser/OperatorTable.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/IntrinsicMembers.h"

namespace {
// The kinds whose entities are KScriptClass objects; the casts below rest on this test.
bool IsClassKind(int kind) { return kind == KindClass || kind == KindEnum || kind == KindEvent; }

bool InGeneric(const KScriptClass &type) {
    // Walks outward from the type itself and stops at the first scope that is no class kind, so a
    // plain class nested in a generic one counts too.
    for (const KScriptContext *scope = &type; scope != nullptr && IsClassKind(scope->ObjectKind); scope = scope->Scope)
        if (static_cast<const KScriptClass *>(scope)->IsGeneric()) return true;
    return false;
}

// Frees the parsed types the model still holds, as the release walk of a compile that stopped
// before pass 1 does: every class, event and enum once (generics free their own).
void ReleaseParsedTypes(KScriptNamed *entity) {
    if (entity == nullptr) return;
    if (entity->ObjectKind == KindNamespace) {
        for (KScriptNamed *member : static_cast<KScriptNamespace *>(entity)->Members) ReleaseParsedTypes(member);
        return;
    }
    if (!IsClassKind(entity->ObjectKind)) return;
    auto *type = static_cast<KScriptClass *>(entity);
    // Nested types go first, while the lists of their owner still stand. The InGeneric test at the
    // end keeps types inside a generic from being freed twice.
    for (KScriptClass::KClassEnvelop &entry : type->Classes) ReleaseParsedTypes(entry.Class);
    for (KScriptClass::KEventEnvelop &entry : type->Events) ReleaseParsedTypes(entry.Event);
    for (KScriptClass::KEnumEnvelop &entry : type->Enums) ReleaseParsedTypes(entry.Enum);
    if (!InGeneric(*type)) type->ReleaseParsedTypes();
}
}  // namespace

DeclarationModel::DeclarationModel(int language) : savedLanguage(MessageLanguage) {
    InitKeywordTable();
    // Must come before the built-in classes are registered, since their messages are taken in this
    // language.
    MessageLanguage = language;
    engine.Code = &code;
    engine.Diagnostics = &code.Diagnostics();
    engine.Parse = &parse;
    engine.Completion = &completion;
    CreateRootNamespaces(engine);
    MakeOperatorTable(engine);
    RegisterBuiltinClasses(&engine, engine.RootNamespace.get());
    // As the pipeline does: pass 1's maker gives each enum read its comparisons.
    parse.OnEnumDeclared = AddEnumComparisons;
}

DeclarationModel::~DeclarationModel() {
    // The walk needs the namespaces and class lists intact, so it runs before the engine's own
    // release.
    ReleaseParsedTypes(engine.RootNamespace.get());
    ReleaseAfterCompile(engine, true, true);
    MessageLanguage = savedLanguage;
}

std::string DeclarationModel::Parse(const std::u16string &text) {
    // The reader and the lexemes keep raw pointers into the text. A list never moves its elements,
    // so earlier sources stay valid as more are added.
    const std::u16string &source = texts.emplace_back(text);
    code.SetText(source.c_str(), int(source.size()), int(texts.size()) - 1);
    try {
        ParseDeclarations(&engine, engine.RootNamespace.get(), -1, 0);
        return "ok";
    } catch (const KScriptParseError &) {
        return Message(0);
    }
}

std::string DeclarationModel::Message(int n) const {
    if (n >= messages.Count()) return "-";
    const KStoredMessage &message = messages[n];
    return Utf8Text(message.Text) + " @" + At(message.Lexeme);
}

KScriptNamed *DeclarationModel::Find(const std::string &path) {
    KScriptNamed *scope = engine.RootNamespace.get();
    size_t start = 0;
    // Takes one name per round: "N.A.B" looks up N in Root, A in N, then B among the classes
    // nested in A. A missing name makes scope null and ends the loop. Below a class only nested
    // classes are searched, not its enums or events.
    while (scope != nullptr && start <= path.size()) {
        const size_t dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        KScriptNamed *found = nullptr;
        if (scope->ObjectKind == KindNamespace) {
            for (KScriptNamed *member : static_cast<KScriptNamespace *>(scope)->Members)
                if (member != nullptr && Utf8Text(member->Name) == name) found = member;
        } else {
            for (KScriptClass::KClassEnvelop &entry : static_cast<KScriptClass *>(scope)->Classes)
                if (Utf8Text(entry.Class->Name) == name) found = entry.Class;
        }
        scope = found;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return scope;
}

std::string TypeText(const KScriptObj *type) { return type != nullptr ? Utf8Text(type->GetText()) : "null"; }

std::string At(const KScriptLexeme &range) {
    return std::to_string(range.Begin.Line) + ":" + std::to_string(range.Begin.Column);
}

std::string ParseAlone(const std::u16string &text, int language) { return DeclarationModel(language).Parse(text); }

void ExpectOutcomes(std::span<const DeclarationCase> cases) {
    for (const DeclarationCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseAlone(c.text), c.outcome);
    }
}

std::string ParameterNames(const KScriptLocalVars &parameters) {
    std::string text;
    for (int i = 0; i < parameters.Count(); ++i) text += (i ? " " : "") + Utf8Text(*parameters.At(i).Name);
    return text;
}
