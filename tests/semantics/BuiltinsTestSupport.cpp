/*
 * Prepares an engine with its namespaces and operator table, and renders what registration puts in
 * it as short texts. The constructor wires the diagnostics and completion state into the engine,
 * and Register then fills Root in the chosen message language. FindInRoot looks up one result,
 * while Signature names its types through ClassName and StaticSignatures gathers those texts for a
 * whole class.
 */
#include "BuiltinsTestSupport.h"

#include "base/KeywordTable.h"
#include "model/ScriptLookup.h"
#include "semantics/BuiltinClasses.h"

BuiltinsTest::BuiltinsTest() : savedLanguage(MessageLanguage) {
    InitKeywordTable();
    engine.Diagnostics = &messages;
    engine.Completion = &completion;
    CreateRootNamespaces(engine);
    MakeOperatorTable(engine);
}

BuiltinsTest::~BuiltinsTest() { MessageLanguage = savedLanguage; }

void BuiltinsTest::Register(int language) {
    MessageLanguage = language;
    RegisterBuiltinClasses(&engine, engine.RootNamespace.get());
}

KScriptNamed *BuiltinsTest::FindInRoot(const std::u16string &name) {
    const KScriptLexeme range{{name.c_str(), 0, 1, 1}, {name.c_str() + name.size(), 0, 1, 1}};
    KScriptLookup lookup;
    if (!Root().FindName(range, lookup)) return nullptr;
    return static_cast<KScriptNamed *>(lookup.Found);
}

std::u16string ClassName(const KScriptObj *type) {
    const auto *named = dynamic_cast<const KScriptNamed *>(type);
    return named != nullptr ? Text(named->Name) : u"?";
}

std::u16string Signature(const KScriptObjRoutine &routine) {
    std::u16string text = Text(routine.Name) + u"(";
    const bool function = routine.ObjectKind == KindFunction;
    // A function keeps its result at index 0, so its parameters start at 1. With two parameters
    // Count() is 3: entries 1 and 2 are printed, with a comma before entry 2 only.
    for (int i = function ? 1 : 0; i < routine.Count(); ++i) {
        if (i > (function ? 1 : 0)) text += u",";
        text += ClassName(routine.At(i).Type);
    }
    text += u")";
    if (function) text += u":" + ClassName(routine.At(0).Type);
    return text;
}

std::string Utf8(const std::u16string &text) { return UStringToAString(UString(text.c_str())).c_str(); }

std::vector<std::u16string> StaticSignatures(const KScriptClass &type) {
    std::vector<std::u16string> signatures;
    for (int i = 0; i < type.StaticRoutines.Count(); ++i)
        signatures.push_back(Signature(*type.StaticRoutines[i].Routine));
    return signatures;
}
