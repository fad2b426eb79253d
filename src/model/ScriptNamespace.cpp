#include "model/ScriptNamespace.h"

#include "base/ScriptEngine.h"
#include "model/ScriptLookup.h"

void KScriptNamespace::AddChild(KScriptObj *child) {
    auto *named = dynamic_cast<KScriptNamed *>(child);
    if (named == nullptr) throw EKUnexpectedExecutionPoint();
    Members.Add(named);
}

bool KScriptNamespace::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    const int position = nameIndex.FindFirst(Members, name);
    if (position < 0) {
        lookup.Kind = KindNone;
        return false;
    }
    KScriptNamed *member = Members.Items()[position];
    lookup.Kind = member->ObjectKind;
    lookup.Found = member;
    lookup.Index = 0;
    return true;
}

void CreateRootNamespaces(KScriptEngine &engine) {
    auto root = std::make_unique<KScriptNamespace>(EmptyLexeme, nullptr, UString(u"Root"));
    engine.RootNamespace =
        KOwnedByLayer<KScriptNamespace>(root.release(), [](KScriptNamespace *model) { delete model; });
    auto internal = std::make_unique<KScriptNamespace>(EmptyLexeme, engine.RootNamespace.get(), UString(u"Internal"));
    engine.RootNamespace->AddChild(internal.get());
    engine.InternalNamespace = internal.release();
}
