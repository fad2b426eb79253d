/*
 * Stores a namespace's members, resolves names to them through an index or a scan, and sets up the
 * two namespaces an engine starts with. Both ways of searching yield a position in Members, from
 * which FindName fills the lookup record.
 */
#include "model/ScriptNamespace.h"

#include "base/ScriptEngine.h"
#include "model/ScriptLookup.h"

void KScriptNamespace::AddChild(KScriptObj *child) {
    auto *named = dynamic_cast<KScriptNamed *>(child);
    // A null child ends here too, since the cast yields null; Members is still unchanged.
    if (named == nullptr) throw EKUnexpectedExecutionPoint();
    Members.Add(named);
}

namespace {
// A namespace's members as its name index reads them: a member under each of its locale names.
struct KMemberNames : KFollowedList<decltype(KScriptNamespace::Members)> {
    template <class Visit> bool NamesOf(int position, Visit visit) const {
        const KScriptNamed *member = list.Items()[position];
        // A null entry files no name but keeps its position, so the index's positions stay valid
        // for Members.
        if (member == nullptr) return false;
        for (const UString &name : member->LocaleNames) visit(NameText(name));
        return true;
    }
};
}  // namespace

bool KScriptNamespace::FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
    const auto walk = [&] {
        for (int position = 0; position < Members.Count(); ++position) {
            const KScriptNamed *member = Members.Items()[position];
            if (member != nullptr && MatchLocaleNames(name, member->LocaleNames)) return position;
        }
        return -1;
    };
    const int position = FromIndexOrWalk(
        Members.Count(), [&] { return nameIndex.FirstAtOrAfter(KMemberNames{{Members}}, NameText(name), 0); }, walk);
    if (position < 0) {
        // Only the kind is reset on a miss; Found and Index keep their earlier values, so test the
        // result first.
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
    // Root must already be stored in the engine, as its pointer becomes the scope here.
    auto internal = std::make_unique<KScriptNamespace>(EmptyLexeme, engine.RootNamespace.get(), UString(u"Internal"));
    engine.RootNamespace->AddChild(internal.get());
    // Root owns the namespace since AddChild; without the release it would be deleted twice.
    engine.InternalNamespace = internal.release();
}
