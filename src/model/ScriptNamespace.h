// A namespace: the scope of the program's top-level entities (further namespaces, classes, enums
// and events), which it owns. Every compile has "Root", the root of the whole model, and its first
// member "Internal", which receives the classes the compiler makes for itself. Declared namespaces
// nest in Root and reopen under the same name.
#pragma once

#include "core/Klist.h"
#include "model/NameIndex.h"
#include "model/ScriptNamed.h"

class KScriptNamespace : public KScriptNamed {
public:
    // Not added to its scope: the caller hands it over with the scope's AddChild.
    KScriptNamespace(const KScriptLexeme &range, KScriptNamed *scope, UString name)
        : KScriptNamed(KindNamespace, range, scope, static_cast<UString &&>(name)) {}

    // Appends a named entity; the namespace owns it from then on. Anything that is not a named
    // entity is refused and stays the caller's.
    void AddChild(KScriptObj *child) override;
    // The first member (in order of addition, null entries skipped) one of whose locale names is
    // the name: kind = the member's object kind, found = the member, index 0. Only own members.
    bool FindName(const KScriptLexeme &name, KScriptLookup &lookup) override;

    // In order of addition; an entry may be null (a declaration that failed before its entity was
    // made). Deleted from the last to the first with the namespace.
    KListOwner<KScriptNamed *, int, KListVersion> Members;
    // Whoever gives a member a further name, or changes an entry of Members in place, calls this
    // before the next lookup: the name index files the members afresh (NameIndex.h). Every other
    // change of Members the index sees by itself.
    void MembersChanged() noexcept { Members.EntriesChanged(); }

private:
    KNameIndex nameIndex;  // follows Members once they are many; FindName reads it instead of scanning
};

class KScriptEngine;

// Makes the engine's "Root" (no scope) and its first member "Internal", both with the empty range.
void CreateRootNamespaces(KScriptEngine &engine);
